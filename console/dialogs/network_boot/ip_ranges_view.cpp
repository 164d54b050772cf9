#include "console/dialogs/network_boot/ip_ranges_view.h"

#include <memory>

#include "console/controller/snapin_item.h"
#include "console/dialogs/network_boot/address_text.h"
#include "console/dialogs/network_boot/boot_path_text.h"
#include "console/dialogs/network_boot/dhcp_command.h"
#include "console/dialogs/network_boot/dhcp_configuration.h"
#include "console/dialogs/network_boot/hosts_view.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/xml/node_list.h"

namespace {

// A range hands out its addresses (permission 0) or keeps them out (any other, or none).
std::string RangeTypeText(std::uint32_t permission) {
  return GetLocalizationManager().GetText(permission == 0 ? "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_INCLUDED_RANGE_NAME"
                                                          : "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_EXCLUDED_RANGE_NAME");
}

}  // namespace

IPRangesView::IPRangesView()
    : NetworkBootView(kListId, "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_RANGES_TB_TITLE",
                      {kAddLink, kRemoveLink},
                      {{"Type", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_DIALOG_PARAM_PERMISSION", 100},
                       {"Lower bound", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_LOWER_COLUMN", 100},
                       {"Upper bound", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_UPPER_COLUMN", 100},
                       {"Boot path", "IDS_HOSTS_CFG_PAGE_ISCSI_BOOT_BOOT_PATH", 100}},
                      false) {}

bool IPRangesView::SelectedRange(std::string& type, std::uint32_t& lower, std::uint32_t& upper) const {
  const std::vector<int> selected = list().GetSelectedRows();
  const ui::ReportRow* row = selected.empty() ? nullptr : list().GetRow(selected.front());
  if (row == nullptr || row->record == nullptr) return false;
  type = row->record->GetItem(0)->text;
  lower = ParseAddressText(row->record->GetItem(1)->text).value_or(kNoAddress);
  upper = ParseAddressText(row->record->GetItem(2)->text).value_or(kNoAddress);
  return true;
}

xml::XmlElement IPRangesView::SelectedPool() const {
  const std::vector<int> selected = list().GetSelectedRows();
  const ui::ReportRow* row = selected.empty() ? nullptr : list().GetRow(selected.front());
  if (row == nullptr || row->record == nullptr || row->record->data >= pools_.size()) return {};
  return pools_[row->record->data];
}

void IPRangesView::Refresh(DhcpConfiguration* configuration, const SharedPtr<SnapinItem>& server,
                           std::uint32_t gateway) {
  if (configuration == nullptr) return;
  configuration_ = configuration;
  server_ = server;
  const xml::XmlNodeList pools = configuration->GetPools(gateway);
  const bool listed = os::ThreadError() == os::kErrorSuccess;
  std::string rememberedType;
  std::uint32_t rememberedLower = kNoAddress;
  std::uint32_t rememberedUpper = kNoAddress;
  // Another subnet's ranges start with none selected.
  if (gateway != gateway_ || !SelectedRange(rememberedType, rememberedLower, rememberedUpper)) {
    rememberedType.clear();
    rememberedLower = rememberedUpper = kNoAddress;
  }
  gateway_ = gateway;
  pools_.clear();
  const ui::ReportRecord* reselect = nullptr;
  Refill([&](ui::ReportControl& rows) {
    for (int i = 0; listed && i < pools.GetCount(); ++i) {
      const xml::XmlElement pool = pools.GetItem(i);
      if (!pool.IsValid()) continue;
      const std::string type = RangeTypeText(pool.GetAttributeUInt("permission", 1));
      const std::uint32_t lower = pool.GetAttributeUInt("lower", kNoAddress);
      const std::uint32_t upper = pool.GetAttributeUInt("upper", kNoAddress);
      auto record = std::make_unique<ui::ReportRecord>();
      record->AddItem(type);
      record->AddItem(AddressText(lower));
      record->AddItem(AddressText(upper));
      record->AddItem(BootPathText(server, pool, true));
      record->data = pools_.size();
      pools_.push_back(pool);
      const ui::ReportRecord* added = rows.AddRecord(std::move(record));
      if (!rememberedType.empty() && type == rememberedType && lower == rememberedLower && upper == rememberedUpper) {
        reselect = added;
      }
    }
    return reselect;
  });
  RefreshHosts(reselect != nullptr ? rememberedLower : kNoAddress, reselect != nullptr ? rememberedUpper : kNoAddress);
}

void IPRangesView::RefreshHosts(std::uint32_t lower, std::uint32_t upper) {
  if (hosts_ != nullptr && configuration_ != nullptr) hosts_->Refresh(configuration_, server_, gateway_, lower, upper);
}

void IPRangesView::OnSelectionChanged() {
  std::string type;
  std::uint32_t lower = 0;
  std::uint32_t upper = 0;
  if (!SelectedRange(type, lower, upper)) lower = upper = 0;
  RefreshHosts(lower, upper);
}

os::ErrorCode IPRangesView::RunAction(int action) {
  if (configuration_ == nullptr) return 0;
  switch (action) {
    case kAdd: return RunNodeDialog<NodeKind::kIpRange>(configuration_->CreateIpRange(gateway_));
    case kRemove: return RunNodeDialog<NodeKind::kIpRange>(configuration_->RemoveIpRange(gateway_, SelectedPool()));
    default: return 0;
  }
}

void IPRangesView::OnDoubleClick(const ui::ReportHitInfo& hit) {
  if (hit.area != ui::ReportHitArea::kRow) RunAction(kAdd);
}
