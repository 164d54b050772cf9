#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/ui/report/report_control.h"
#include "platform/ui/report/report_record.h"

// One cell of boxes of an interfaces row: how many boxes it has, which were checked when the
// row was made (they stay drawn as checked), which the user checked, and whether it takes
// clicks. A plain value; the owner of the row reads and sets it directly.
struct CMessageRecordItemCheckGroup {
  CMessageRecordItemCheckGroup() = default;
  CMessageRecordItemCheckGroup(int boxes, uint32_t checkedAtCreation, bool isDisabled)
      : disabled(isDisabled), count(boxes), initial(checkedAtCreation), state(checkedAtCreation) {}
  // Box `box` counts as checked when the user or the row's creation checked it.
  bool IsChecked(int box) const { return ((state | initial) >> box & 1u) != 0; }

  bool disabled = false;
  int count = 0;
  uint32_t initial = 0;
  uint32_t state = 0;
};

// One row of an interfaces report: a host's interface with its network, three cells of boxes
// (items 3, 4 and 5; in the interfaces list synchronisation, heartbeat and asynchronous) and a
// one-character node type code (item 6, "0" until the owner sets it). A greyed row's texts are
// drawn grey. The report that holds the row owns it; user-interface thread.
class CInterfacesListReportRecord : public ui::ReportRecord {
 public:
  static constexpr int kHostItem = 0;
  static constexpr int kAddressItem = 1;
  static constexpr int kNetworkItem = 2;
  static constexpr int kFirstGroupItem = 3;
  static constexpr int kSecondGroupItem = 4;
  static constexpr int kThirdGroupItem = 5;
  static constexpr int kTypeItem = 6;

  // The fourth text is not kept. Each cell takes its number of boxes and its boxes checked at
  // creation; a greyed row's cells take no clicks.
  CInterfacesListReportRecord(const std::string& host, const std::string& address,
                              const std::string& network, const std::string& unused,
                              int firstCount, uint32_t firstInitial, int secondCount,
                              uint32_t secondInitial, int thirdCount, uint32_t thirdInitial,
                              bool greyed);
  // The same with one box, not checked, in the third cell.
  CInterfacesListReportRecord(const std::string& host, const std::string& address,
                              const std::string& network, const std::string& unused,
                              int firstCount, uint32_t firstInitial, int secondCount,
                              uint32_t secondInitial, bool greyed);

  // The cell of item 3, 4 or 5.
  CMessageRecordItemCheckGroup& Group(int item) { return groups_.at(item - kFirstGroupItem); }
  const CMessageRecordItemCheckGroup& Group(int item) const {
    return groups_.at(item - kFirstGroupItem);
  }
  // Makes the row greyed, then lets each chosen cell whose boxes were not checked at creation
  // take clicks; the row is not greyed once one cell was so enabled.
  void Unlock(bool first, bool second, bool third);
  // Makes the row greyed and each chosen cell take no clicks.
  void Lock(bool first, bool second, bool third);
  bool IsGreyed() const { return greyed_; }
  void SetTypeCode(char type);
  // The first character of item 6; '\0' when it is empty.
  char GetTypeCode() const;
  const std::string& GetText(int item) const;
  // Shows the cells' boxes and the row's greyness in the items the report draws; the report
  // calls it before it redraws (RedrawInterfaces), an owner after changing cells directly.
  void UpdateLooks();

 private:
  bool greyed_ = false;
  std::array<CMessageRecordItemCheckGroup, 3> groups_;
};

// The report in which interfaces are listed with boxes for channel kinds. A click on a cell of
// boxes that takes clicks turns each of its boxes over; the boxes of items 3 and 4 exclude each
// other on one row unless the owner says one network may carry both kinds; unless "allow all"
// is set the click is carried to the rows of the other
// hosts in the same network, as their node types allow. Rows are CInterfacesListReportRecord;
// the owner tells of a change by rn::kCheckChanged. User-interface thread.
class CInterfacesListReportControl : public ui::ReportControl {
 public:
  // Drawn grey: the texts of a greyed row.
  static constexpr ui::Color kGreyedText{0x80, 0x80, 0x80};

  // Drawn on the console's list background.
  CInterfacesListReportControl();

  void SetAllowAll(bool allow) { allowAll_ = allow; }
  // Whether the boxes of items 3 and 4 exclude each other on one row (so at creation). Off where
  // they are kinds of channel one network may carry both of: a mirror's synchronisation and
  // heartbeat between servers of one network each.
  void SetExclusiveChannels(bool exclusive) { exclusive_ = exclusive; }
  // Brings every row's drawn boxes and greyness up to date and repaints.
  void RedrawInterfaces();

  // The user's click or key on a cell of boxes.
  void ToggleCheck(const ui::ReportRow& row, int column) override;

 private:
  void CarryToOtherRows(const CInterfacesListReportRecord& clicked);

  bool allowAll_ = false;
  bool exclusive_ = true;
};
