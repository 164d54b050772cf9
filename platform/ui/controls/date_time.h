#pragma once

// A date and time picker: a date (the default) or, with cs::kTimeFormat, a time of day.

#include <string>

#include "platform/os/time.h"
#include "platform/ui/controls/control.h"

namespace ui {

// Contract as Control. The user's changes report nm::kDateTimeChange (NotifyDateTimeChange);
// SetTime reports nothing. Times are local calendar fields; milliseconds and the day of the
// week are not kept.
class DateTime : public Control {
 public:
  DateTime() = default;

  os::CalendarTime GetTime() const;
  // False when the fields name no valid date and time.
  bool SetTime(const os::CalendarTime& time);
  // The display format in the platform's picture syntax ("yyyy", "MM", "dd", "HH", "hh",
  // "mm", "ss", "tt" for AM/PM, quoted literals); the default is "yyyy-MM-dd" for dates and
  // "HH:mm:ss" for times.
  void SetFormat(std::string_view format);
  void SetRange(const os::CalendarTime& earliest, const os::CalendarTime& latest);

  std::string GetText() const override;

 protected:
  QWidget* CreateWidget(QWidget* parent, std::string_view text, uint32_t style) override;
  const char* WindowClass() const override { return "SysDateTimePick32"; }

 private:
  bool programmatic_ = false;
};

// The toolkit's display format for a format picture of the syntax above.
std::string ToolkitDateFormat(std::string_view picture);

}  // namespace ui
