// Names the storage service gives its targets and devices.
#pragma once

#include <string>
#include <string_view>

#include "platform/os/naming_authority.h"

namespace storage_service {

// Targets are "<the project's naming authority>:<name>".
inline std::string TargetNameFor(std::string_view name) {
  // append, not a + chain, which g++ 12 takes for an out-of-bounds read (-Warray-bounds) once
  // <string> comes precompiled.
  return std::string(os::kIqnNamingAuthority).append(":").append(name);
}

}  // namespace storage_service
