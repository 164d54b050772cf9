#include "console/dialogs/network_boot/hosts_view.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "console/controller/snapin_item.h"
#include "console/dialogs/network_boot/address_text.h"
#include "console/dialogs/network_boot/boot_path_text.h"
#include "console/dialogs/network_boot/dhcp_command.h"
#include "console/dialogs/network_boot/dhcp_configuration.h"
#include "foundation/xml/node_list.h"

namespace {

std::string UpperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

HostsView::HostsView()
    : NetworkBootView(kListId, "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_HOSTS_TB_TITLE",
                      {kAddLink, kEditLink, kRemoveLink},
                      {{"Name", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_NAME_COLUMN", 100},
                       {"IP Address", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_IPADDR_COLUMN", 100},
                       {"Hardware address", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_HWADDR_COLUMN", 100},
                       {"Assigned image", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_BOOT_PATH", 100}},
                      false) {}

void HostsView::Refresh(DhcpConfiguration* configuration, const SharedPtr<SnapinItem>& server, std::uint32_t gateway,
                        std::uint32_t lower, std::uint32_t upper) {
  if (configuration == nullptr) return;
  const std::uint32_t selected = SelectedAddress(1);
  const xml::XmlNodeList hosts = configuration->GetHosts(gateway, lower, upper);
  const bool listed = os::ThreadError() == os::kErrorSuccess;
  configuration_ = configuration;
  server_ = server;
  gateway_ = gateway;
  lower_ = lower;
  upper_ = upper;
  Refill([&](ui::ReportControl& rows) {
    const ui::ReportRecord* reselect = nullptr;
    for (int i = 0; listed && i < hosts.GetCount(); ++i) {
      const xml::XmlElement host = hosts.GetItem(i);
      if (!host.IsValid()) continue;
      const std::uint32_t address = host.GetAttributeUInt("ipaddr", kNoAddress);
      auto record = std::make_unique<ui::ReportRecord>();
      record->AddItem(host.GetAttribute("name", ""));
      record->AddItem(AddressText(address));
      record->AddItem(UpperCase(host.GetAttribute("hwaddr", "")));
      record->AddItem(BootPathText(server, host, true));
      const ui::ReportRecord* added = rows.AddRecord(std::move(record));
      if (address == selected && selected != 0) reselect = added;
    }
    return reselect;
  });
}

os::ErrorCode HostsView::RunAction(int action) {
  if (configuration_ == nullptr) return 0;
  switch (action) {
    case kAdd: return RunNodeDialog<NodeKind::kStaticHost>(configuration_->CreateStaticHost(gateway_));
    case kEdit: return RunNodeDialog<NodeKind::kStaticHost>(configuration_->EditStaticHost(gateway_, SelectedAddress(1)));
    case kRemove:
      return RunNodeDialog<NodeKind::kStaticHost>(configuration_->RemoveStaticHost(gateway_, SelectedAddress(1)));
    default: return 0;
  }
}

void HostsView::OnDoubleClick(const ui::ReportHitInfo& hit) {
  RunAction(hit.area == ui::ReportHitArea::kRow ? kEdit : kAdd);
}
