/*
 * Keeps the check state of an interfaces report in bit masks, one bit per box, and copies it into
 * the cells the report draws. A click goes through ToggleCheck, which changes the clicked cell,
 * clears the competing one if the two exclude each other, and may carry the row's state to other
 * hosts on the same network. The drawn items are only a copy: after a change to a cell,
 * UpdateLooks has to run before the change is visible. The node type code in the last item decides
 * which cells a carried click may reach.
 */
#include "console/wizards/controls/partners/interfaces_list_report.h"

#include "console/model/configuration_manager.h"
#include "console/services/options/options_view.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/report/report_rows.h"

namespace {

bool TakesSyncChannels(char type) { return type == '1' || type == '8'; }

}  // namespace

CInterfacesListReportRecord::CInterfacesListReportRecord(
    const std::string& host, const std::string& address, const std::string& network,
    const std::string&, int firstCount, uint32_t firstInitial, int secondCount,
    uint32_t secondInitial, int thirdCount, uint32_t thirdInitial, bool greyed)
    : greyed_(greyed),
      groups_{CMessageRecordItemCheckGroup(firstCount, firstInitial, greyed),
              CMessageRecordItemCheckGroup(secondCount, secondInitial, greyed),
              CMessageRecordItemCheckGroup(thirdCount, thirdInitial, greyed)} {
  // The order of the AddItem calls must match the item constants, because cells and texts are
  // fetched by those indexes. UpdateLooks comes last, as it needs items 3 to 5 to exist.
  AddItem(host);
  AddItem(address);
  AddItem(network);
  for (int item = kFirstGroupItem; item <= kThirdGroupItem; ++item) AddItem().has_check_box = true;
  AddItem("0");
  UpdateLooks();
}

CInterfacesListReportRecord::CInterfacesListReportRecord(
    const std::string& host, const std::string& address, const std::string& network,
    const std::string& unused, int firstCount, uint32_t firstInitial, int secondCount,
    uint32_t secondInitial, bool greyed)
    : CInterfacesListReportRecord(host, address, network, unused, firstCount, firstInitial,
                                  secondCount, secondInitial, 1, 0, greyed) {}

// A cell with any box checked at creation is skipped and keeps its disabled flag, so Unlock(true,
// true, false) on a row whose first cell began with mask 1 enables only the second. Like Lock,
// this does not touch the drawn items.
void CInterfacesListReportRecord::Unlock(bool first, bool second, bool third) {
  greyed_ = true;
  const bool chosen[] = {first, second, third};
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    if (!chosen[i] || groups_[i].initial != 0) continue;
    groups_[i].disabled = false;
    greyed_ = false;
  }
}

void CInterfacesListReportRecord::Lock(bool first, bool second, bool third) {
  greyed_ = true;
  const bool chosen[] = {first, second, third};
  for (std::size_t i = 0; i < groups_.size(); ++i) {
    if (chosen[i]) groups_[i].disabled = true;
  }
}

void CInterfacesListReportRecord::SetTypeCode(char type) {
  GetItem(kTypeItem)->text = std::string(1, type);
}

char CInterfacesListReportRecord::GetTypeCode() const {
  const std::string& type = GetText(kTypeItem);
  return type.empty() ? '\0' : type[0];
}

const std::string& CInterfacesListReportRecord::GetText(int item) const {
  return GetItem(item)->text;
}

void CInterfacesListReportRecord::UpdateLooks() {
  for (int item = kFirstGroupItem; item <= kThirdGroupItem; ++item) {
    const CMessageRecordItemCheckGroup& group = Group(item);
    ui::ReportRecordItem& cell = *GetItem(item);
    // The boxes of a cell are drawn over one another: the cell shows the last.
    cell.has_check_box = group.count > 0;
    // Testing the count first also keeps IsChecked from shifting by -1 in a cell without boxes.
    // With 2 boxes and state 1, only box 0 is checked, so the cell is drawn unchecked.
    cell.checked = group.count > 0 && group.IsChecked(group.count - 1);
    cell.check_box_inactive = group.disabled;
    cell.sort_number = static_cast<double>(group.state);
  }
  // Cleared first so that a row that is no longer greyed loses its grey text.
  text_color.reset();
  if (greyed_) text_color = CInterfacesListReportControl::kGreyedText;
}

CInterfacesListReportControl::CInterfacesListReportControl() {
  SetBackgroundColor(
      FromColorRef(GetConfigurationManager().GetViewOptions().GetListBackgroundColor()));
  SetHeaderStyle(GetConfigurationManager().GetViewOptions().GetReportHeaderStyle());
}

void CInterfacesListReportControl::RedrawInterfaces() {
  // The items must be brought up to date before RedrawRows, which would otherwise paint the old
  // state. Records of another class are passed over.
  for (const auto& record : records().all()) {
    if (auto* row = dynamic_cast<CInterfacesListReportRecord*>(record.get())) row->UpdateLooks();
  }
  RedrawRows();
}

// Group rows, unknown columns and columns outside the three box cells go to the base class. The
// column is translated to its item index first, since the cells are addressed by item.
void CInterfacesListReportControl::ToggleCheck(const ui::ReportRow& row, int column) {
  auto* record = row.IsGroupRow() ? nullptr : dynamic_cast<CInterfacesListReportRecord*>(row.record);
  const ui::ReportColumn* info = GetColumn(column);
  const int item = info != nullptr ? info->item_index : -1;
  if (record == nullptr || item < CInterfacesListReportRecord::kFirstGroupItem ||
      item > CInterfacesListReportRecord::kThirdGroupItem) {
    ui::ReportControl::ToggleCheck(row, column);
    return;
  }
  CMessageRecordItemCheckGroup& group = record->Group(item);
  if (group.count < 1 || group.disabled) return;
  // Unless the first two cells are kinds one network may carry both of, their boxes exclude
  // each other: checking one clears the other's box.
  const int other = !exclusive_                                             ? -1
                    : item == CInterfacesListReportRecord::kFirstGroupItem  ? item + 1
                    : item == CInterfacesListReportRecord::kSecondGroupItem ? item - 1
                                                                            : -1;
  for (int box = 0; box < group.count; ++box) {
    group.state ^= 1u << box;
    // If the second cell has state 1 and the first is clicked from 0, the first becomes 1 and the
    // second 1 & ~1 = 0. Unchecking a box leaves the other cell as it is. This must precede the
    // carrying, which copies both cells.
    if (other >= 0 && group.IsChecked(box)) record->Group(other).state &= ~(1u << box);
    if (!allowAll_) CarryToOtherRows(*record);
  }
  RedrawInterfaces();
  // Sent last, so a handler that reads the rows finds the click fully applied, including what was
  // carried to other hosts.
  Notify(ui::rn::kCheckChanged, FindShownRow(&row), column, {});
}

// Copies whole masks, not just the box that was clicked, and writes state alone, so boxes checked
// at creation stay checked in the other rows. The host test also leaves out the clicked row
// itself.
void CInterfacesListReportControl::CarryToOtherRows(const CInterfacesListReportRecord& clicked) {
  using Record = CInterfacesListReportRecord;
  const std::string& host = clicked.GetText(Record::kHostItem);
  const std::string& network = clicked.GetText(Record::kNetworkItem);
  const uint32_t first = clicked.Group(Record::kFirstGroupItem).state;
  const uint32_t second = clicked.Group(Record::kSecondGroupItem).state;
  const uint32_t third = clicked.Group(Record::kThirdGroupItem).state;
  const char type = clicked.GetTypeCode();
  for (const auto& each : records().all()) {
    auto* row = dynamic_cast<Record*>(each.get());
    if (row == nullptr || EqualsIgnoringCase(row->GetText(Record::kHostItem), host) ||
        !EqualsIgnoringCase(row->GetText(Record::kNetworkItem), network)) {
      continue;
    }
    const char rowType = row->GetTypeCode();
    // Rows of type '1' or '8' take the first two cells, and the third only from a clicked row of
    // type '2'. A click on a type '1' row thus leaves the third cell of another type '1' row
    // alone.
    if (TakesSyncChannels(rowType)) {
      row->Group(Record::kFirstGroupItem).state = first;
      row->Group(Record::kSecondGroupItem).state = second;
      if (type == '2') row->Group(Record::kThirdGroupItem).state = third;
    } else if (rowType == '2') {
      row->Group(Record::kThirdGroupItem).state = third;
    } else {
      // Any other type code, such as the initial "0", sets no limit, so the row takes all three
      // cells.
      row->Group(Record::kFirstGroupItem).state = first;
      row->Group(Record::kSecondGroupItem).state = second;
      row->Group(Record::kThirdGroupItem).state = third;
    }
  }
}
