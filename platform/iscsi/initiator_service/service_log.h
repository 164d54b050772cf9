// The service's log: lines with their UTC time appended to initiator.log in the state folder.
// Never given a secret. Any thread.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "platform/os/file.h"

namespace initiator::service {

class ServiceLog {
 public:
  // Opens (or creates) the log in `folder`; a log that cannot be opened writes nothing.
  explicit ServiceLog(const std::string& folder);
  ServiceLog(const ServiceLog&) = delete;
  ServiceLog& operator=(const ServiceLog&) = delete;

  void Write(std::string_view line);

 private:
  std::mutex lock_;
  os::File file_;
};

}  // namespace initiator::service
