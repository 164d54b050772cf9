#include "console/pages/server/hosts_list_record.h"

#include "console/model/connection.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/services/localization/localization_manager.h"

HostsListRecord::HostsListRecord(const Connection& connection, int number, std::size_t itemIndex) {
  data = itemIndex;
  const HostID server = connection.GetHostID();
  AddItem(std::to_string(number)).sort_number = number;
  AddItem(server.GetIPAddress().IsEmpty() ? std::string() : server.GetIPAddressText());
  AddItem(server.GetPort().GetValueText());
  AddItem(server.GetHostName().empty() ? GetLocalizationManager().GetText("IDS_CONSOLE_PAGE_HOST_GENERAL_UNKNOWN_HOST_NAME")
                                       : server.GetHostName());
  const SharedPtr<LumivaneProductDescriptor> product = connection.GetProductDescriptor();
  const LumivaneProductDescriptor* shown = product.Get();
  AddItem(shown != nullptr ? shown->GetPlatform() : std::string());
  AddItem(shown != nullptr ? shown->GetProductName() : std::string());
  AddItem(std::to_string(shown != nullptr ? static_cast<unsigned>(shown->GetVersionMajor()) : 0u)
              .append(".")
              .append(std::to_string(shown != nullptr ? static_cast<unsigned>(shown->GetVersionMinor()) : 0u)));
  AddItem(shown != nullptr ? shown->GetBuild() : std::string());
}
