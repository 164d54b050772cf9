#include "foundation/system/guid_text.h"

#include <cstdio>

#include "foundation/text/time_text.h"
#include "platform/os/clock.h"
#include "platform/os/uuid.h"

namespace {

std::string LocalTimeStamp() {
  const os::CalendarTime time = LocalCalendarOf(os::UtcNow());
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d%02d%02d", time.year % 100, time.month,
                time.day, time.hour, time.minute, time.second);
  return stamp;
}

}  // namespace

std::string NewGuidText() {
  const os::Uuid uuid = os::Uuid::NewRandom();
  return uuid.IsNil() ? std::string() : uuid.ToString();
}

std::string NewCompactGuidText() {
  const os::Uuid uuid = os::Uuid::NewRandom();
  if (uuid.IsNil()) return LocalTimeStamp();
  std::string text;
  for (char c : uuid.ToString()) {
    if (c != '-') text += c;
  }
  return text;
}
