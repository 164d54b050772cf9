#pragma once

#include <cstdint>
#include <string>

// The version of the running operating system, as start-up logs show it. Safe from any thread.
namespace os {

struct OsVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;  // the third number of the kernel release, 0 when it has none
  std::string description;  // system name, release and machine, e.g. "Linux 6.1.0-18-amd64 x86_64"
};

// The running kernel's version; all zero and an empty description when the system does not say.
OsVersion QueryOsVersion();

}  // namespace os
