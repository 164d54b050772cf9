#include "platform/iscsi/initiator_service/service_log.h"

#include <cstdio>

#include "platform/os/clock.h"
#include "platform/os/time.h"

namespace initiator::service {

ServiceLog::ServiceLog(const std::string& folder) {
  if (file_.Open(folder + "/initiator.log", os::kAccessWrite, os::kShareRead | os::kShareWrite,
                 os::FileDisposition::kOpenAlways) == os::kErrorSuccess) {
    uint64_t size = 0;
    if (file_.Size(&size) == os::kErrorSuccess) file_.Seek(size);
  }
}

void ServiceLog::Write(std::string_view line) {
  const os::CalendarTime now = os::ToUtcCalendar(os::UtcNow());
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", now.year, now.month, now.day,
                now.hour, now.minute, now.second, now.milliseconds);
  const std::string text = std::string(stamp) + std::string(line) + "\n";
  std::lock_guard<std::mutex> lock(lock_);
  if (file_.IsOpen()) file_.Write(text.data(), text.size());
}

}  // namespace initiator::service
