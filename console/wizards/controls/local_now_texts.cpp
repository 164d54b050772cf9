#include "console/wizards/controls/local_now_texts.h"

#include <cstdio>

#include "console/pages/controls/calendar_ctrl_ex.h"
#include "platform/os/clock.h"
#include "platform/os/time.h"

namespace {

os::CalendarTime LocalNow() {
  const auto local = os::ToLocalCalendar(os::UtcNow());
  return local ? *local : os::ToUtcCalendar(os::UtcNow());
}

}  // namespace

std::string LocalTimeText() {
  const os::CalendarTime now = LocalNow();
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u", static_cast<unsigned>(now.hour), static_cast<unsigned>(now.minute));
  return text;
}

std::string LocalDateText() { return CalendarCtrlEx::FormatDate(LocalNow()); }
