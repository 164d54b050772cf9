#pragma once

// A month calendar: the days of one month to pick a day from, with a line under them that
// picks today.

#include <string>

#include "platform/os/time.h"
#include "platform/ui/controls/control.h"

namespace ui {

namespace nm {
// A day was picked (NotifyMonthCalendarSelect).
inline constexpr int kMonthCalendarSelect = -746;
}  // namespace nm

struct NotifyMonthCalendarSelect {
  NotifyHeader header;
  os::CalendarTime day;  // the date only; the time of day is 0
};

// Contract as Control. A day picked by the user (a click on it, Enter on the selected one, or
// a click on the Today line) reports nm::kMonthCalendarSelect to the parent; SetSelection and
// moving the selection with the arrow keys report nothing. Dates only.
class MonthCalendar : public Control {
 public:
  MonthCalendar() = default;

  os::CalendarTime GetSelection() const;
  // Selects the day and shows its month; false (nothing changes) for a date that does not exist.
  bool SetSelection(const os::CalendarTime& day);
  // The day the Today line names and picks; the local date unless set.
  void SetToday(const os::CalendarTime& day);
  os::CalendarTime GetToday() const;
  // The Today line's text ("Today: 12/29/2026").
  std::string GetTodayText() const;
  // Clicks the Today line as a user would.
  void PressToday();

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "SysMonthCal32"; }

 private:
  void Picked(const os::CalendarTime& day);
};

}  // namespace ui
