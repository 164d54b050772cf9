/*
 * Shows a device's replication partners in a list view, reading them from numbered device
 * parameters. Rows turns the parameters into a table of texts, and OnInitDialog copies that table
 * into the control once, when the window opens. The columns given to the constructor decide both
 * the captions and the parameters read, so their order is the order of the cells in each row.
 */
#include "console/dialogs/replication/partner_list_dialog.h"

#include <algorithm>

#include "console/dialogs/replication/replication_dialog_templates.h"
#include "console/model/device_interfaces.h"
#include "console/services/localization/localization_manager.h"
#include "platform/ui/controls/list_view.h"

namespace {

constexpr int kColumnWidth = 140;

// Partners count from 1: partner 2 with "target_name" reads "ha_partner_node2_target_name".
std::string PartnerParameter(const IDevice& device, unsigned partner, const std::string& name) {
  return device.GetParameter("ha_partner_node" + std::to_string(partner) + "_" + name);
}

}  // namespace

// The comma expression registers the templates before the base class receives templateId; the
// constructor body would be too late for that.
PartnerListDialog::PartnerListDialog(int templateId, std::string captionKey, std::vector<Column> columns,
                                     const HostID& server, const IDevice& device, ui::Window* parent)
    : ui::Dialog((RegisterReplicationDialogTemplates(), templateId), parent),
      captionKey_(std::move(captionKey)),
      columns_(std::move(columns)),
      server_(server),
      device_(device) {}

std::vector<std::vector<std::string>> PartnerListDialog::Rows() const {
  std::vector<std::vector<std::string>> rows;
  // Every partner has a target name; the parameter count bounds a hostile list.
  const unsigned most = static_cast<unsigned>(std::max(device_.GetParameterCount(), 0));
  // The first partner without a target name ends the list, so with partners 1, 2 and 4 only the
  // first two appear.
  for (unsigned partner = 1; partner <= most && !PartnerParameter(device_, partner, "target_name").empty(); ++partner) {
    std::vector<std::string> row;
    for (const Column& column : columns_) {
      const std::string value = PartnerParameter(device_, partner, column.parameter);
      row.push_back(column.shown != nullptr ? column.shown(value) : value);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

bool PartnerListDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  const LocalizationManager& texts = GetLocalizationManager();
  SetText(texts.FormatText(captionKey_, device_.GetDeviceName()));
  SetDlgItemText(kHeading, device_.GetDeviceName() + " (" + server_.GetShortText() + ")");
  auto* list = GetControl<ui::ListView>(kPartners);
  if (list == nullptr) return true;
  for (size_t i = 0; i < columns_.size(); ++i) {
    list->InsertColumn(static_cast<int>(i), texts.GetText(columns_[i].captionKey), kColumnWidth);
  }
  const std::vector<std::vector<std::string>> rows = Rows();
  for (size_t r = 0; r < rows.size(); ++r) {
    // Column 0 is set by the insertion itself, the rest through the index it returns. A dialog
    // without columns has empty rows, hence the guard before rows[r][0].
    const int item = list->InsertItem(static_cast<int>(r), rows[r].empty() ? "" : rows[r][0]);
    for (size_t c = 1; c < rows[r].size(); ++c) list->SetItemText(item, static_cast<int>(c), rows[r][c]);
  }
  return true;
}
