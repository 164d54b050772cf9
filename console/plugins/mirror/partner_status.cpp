#include "console/plugins/mirror/partner_status.h"

#include <algorithm>
#include <cstdlib>

#include "console/services/localization/localization_manager.h"
#include "foundation/text/number_text.h"
#include "foundation/values/parameters.h"

namespace GenericPluginExtensions::HA {
namespace {

std::string PartnerParameter(const IParameters& device, unsigned partner, const char* what) {
  return device.GetParameter("ha_partner_node" + std::to_string(partner) + "_" + what);
}

}  // namespace

unsigned PartnerCount(const IParameters& device) {
  const std::string text = device.GetParameter("ha_partner_nodes_count");
  char* end = nullptr;
  const unsigned long count = std::strtoul(text.c_str(), &end, 0);
  if (end == text.c_str() || text.find('-') != std::string::npos) return 0;
  return static_cast<unsigned>(std::min<unsigned long>(count, std::max(device.GetParameterCount(), 0)));
}

bool EvaluateStateFunction(const IParameters& device, const std::string& function) {
  if (function != "IsAsyncPartnerNotSynchronized") return false;
  const unsigned count = PartnerCount(device);
  for (unsigned partner = 1; partner <= count; ++partner) {
    if (PartnerParameter(device, partner, "type") == "2" &&
        StrToInt(PartnerParameter(device, partner, "sync_status"), 0) == 3) {
      return true;
    }
  }
  return false;
}

std::string GetFunctionValue(const IParameters& device, const std::string& function) {
  if (function != "AsyncReplica_IsSyncValidConnectionExist") return {};
  const unsigned count = PartnerCount(device);
  bool valid = count == 0;
  for (unsigned partner = 1; partner <= count && !valid; ++partner) {
    valid = PartnerParameter(device, partner, "is_exist_sync_valid_connection") == "1";
  }
  return GetLocalizationManager().GetText(valid ? "IDS_PRESENTATION_YES" : "IDS_PRESENTATION_NO");
}

}  // namespace GenericPluginExtensions::HA
