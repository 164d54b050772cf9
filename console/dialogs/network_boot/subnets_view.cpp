/*
 * Shows the server and its subnets as a two-level report and keeps the ranges pane filtered by the
 * selected subnet. Refresh stores the configuration and server, which later selection changes and
 * actions reuse, so both do nothing until it has been called with a configuration. Each action
 * asks the configuration for a command and runs the node dialog of the matching kind on it.
 */
#include "console/dialogs/network_boot/subnets_view.h"

#include <memory>

#include "console/controller/snapin_item.h"
#include "console/dialogs/network_boot/address_text.h"
#include "console/dialogs/network_boot/boot_path_text.h"
#include "console/dialogs/network_boot/dhcp_command.h"
#include "console/dialogs/network_boot/dhcp_configuration.h"
#include "console/dialogs/network_boot/ip_ranges_view.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/xml/node_list.h"

// SelectedSubnet reads the gateway from column 1, so the Gateway column must stay second.
SubnetsView::SubnetsView()
    : NetworkBootView(kListId, "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_SUBNET_TB_TITLE",
                      {kAddLink, kEditLink, kRemoveLink},
                      {{"Subnetwork", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_SUBNET_COLUMN", 80},
                       {"Gateway", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_GATEWAY", 80},
                       {"Netmask", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_NETMASK_COLUMN", 80},
                       {"Boot path", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_BOOT_PATH", 150}},
                      true) {}

void SubnetsView::Refresh(DhcpConfiguration* configuration, const SharedPtr<SnapinItem>& server) {
  if (configuration == nullptr) return;
  // Read before the refill replaces the rows that hold the selection.
  const std::uint32_t selected = SelectedSubnet();
  configuration_ = configuration;
  server_ = server;
  const ui::ReportRecord* reselect = nullptr;
  Refill([&](ui::ReportControl& rows) {
    const xml::XmlElement root = configuration->GetRoot();
    if (root.IsValid()) {
      auto record = std::make_unique<ui::ReportRecord>();
      record->AddItem(GetLocalizationManager().GetText("IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_SUBNETS_TREE_ROOT_NODE"));
      // Two empty cells keep the boot path in the fourth column and leave the server row without a
      // gateway.
      record->AddItem();
      record->AddItem();
      record->AddItem(BootPathText(server, root, true));
      record->SetExpanded(true);
      ui::ReportRecord* serverRow = rows.AddRecord(std::move(record));
      const xml::XmlNodeList subnets = configuration->GetSubnets();
      // The error is taken right after GetSubnets, before another call can change it. If the list
      // failed, the server row stands alone.
      const bool listed = os::ThreadError() == os::kErrorSuccess;
      for (int i = 0; listed && i < subnets.GetCount(); ++i) {
        const xml::XmlElement subnet = subnets.GetItem(i);
        if (!subnet.IsValid()) continue;
        const std::uint32_t gateway = subnet.GetAttributeUInt("gateway", kNoAddress);
        auto child = std::make_unique<ui::ReportRecord>();
        child->AddItem(subnet.GetAttribute("name", ""));
        child->AddItem(AddressText(gateway));
        child->AddItem(AddressText(subnet.GetAttributeUInt("netmask", kNoAddress)));
        child->AddItem(BootPathText(server, subnet, true));
        const ui::ReportRecord* added = serverRow->AddChild(std::move(child));
        // The first row with the remembered gateway wins, so a duplicate does not move the
        // selection. With no subnet selected before, nothing is matched, even a subnet that lacks
        // a gateway.
        if (!IsNoAddress(selected) && gateway == selected && reselect == nullptr) reselect = added;
      }
    }
    return reselect;
  });
  if (ranges_ != nullptr) ranges_->Refresh(configuration, server, selected);
}

void SubnetsView::OnSelectionChanged() {
  if (ranges_ != nullptr && configuration_ != nullptr) ranges_->Refresh(configuration_, server_, SelectedSubnet());
}

os::ErrorCode SubnetsView::RunAction(int action) {
  if (configuration_ == nullptr) return 0;
  switch (action) {
    case kAdd: return RunNodeDialog<NodeKind::kSubnetwork>(configuration_->CreateSubnetwork());
    // The selected gateway is the key by which the configuration is asked for the subnet; removal
    // works the same way.
    case kEdit: return RunNodeDialog<NodeKind::kSubnetwork>(configuration_->EditSubnetwork(SelectedSubnet()));
    case kRemove: return RunNodeDialog<NodeKind::kSubnetwork>(configuration_->RemoveSubnetwork(SelectedSubnet()));
    case kGlobalBootPath: return RunNodeDialog<NodeKind::kGlobal>(configuration_->SetGlobalPath());
    default: return 0;
  }
}

void SubnetsView::OnDoubleClick(const ui::ReportHitInfo& hit) {
  if (hit.area != ui::ReportHitArea::kRow) {
    RunAction(kAdd);
    return;
  }
  const ui::ReportRow* row = list().GetRow(hit.row);
  // Depth 0 is the server row; subnets are its children and lie deeper.
  RunAction(row != nullptr && row->depth != 0 ? kEdit : kGlobalBootPath);
}
