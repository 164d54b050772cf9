// Names the storage service gives its targets and devices.
#pragma once

#include <string>
#include <string_view>

#include "platform/os/naming_authority.h"

namespace storage_service {

// Targets are "<the project's naming authority>:<name>".
inline std::string TargetNameFor(std::string_view name) {
  return std::string(os::kIqnNamingAuthority) + ":" + std::string(name);
}

}  // namespace storage_service
