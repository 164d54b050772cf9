#include "platform/os/os_version.h"

#include <sys/utsname.h>

#include <cstdio>

namespace os {

OsVersion QueryOsVersion() {
  OsVersion version;
  utsname names{};
  if (uname(&names) != 0) return version;
  unsigned major = 0;
  unsigned minor = 0;
  unsigned build = 0;
  if (std::sscanf(names.release, "%u.%u.%u", &major, &minor, &build) >= 1) {
    version.major = major;
    version.minor = minor;
    version.build = build;
  }
  version.description = std::string(names.sysname) + " " + names.release + " " + names.machine;
  return version;
}

}  // namespace os
