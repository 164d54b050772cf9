// Names the storage service gives its targets and devices.
#pragma once

#include <string>
#include <string_view>

namespace storage_service {

// The naming authority of every iSCSI name the project makes; targets are "<authority>:<name>".
inline constexpr char kIqnNamingAuthority[] = "iqn.2026-12.local.lumivane";

inline std::string TargetNameFor(std::string_view name) {
  return std::string(kIqnNamingAuthority) + ":" + std::string(name);
}

}  // namespace storage_service
