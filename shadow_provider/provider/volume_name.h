// The provider's copy of a volume name that the coordinator passes: the caller's text is never
// changed. Plain functions; any thread.
#pragma once

#include <optional>
#include <string>

#include "shadow_provider/provider/lumivane_provider.h"

namespace snapwright {

// Characters a kept name may hold.
inline constexpr std::size_t kVolumeNameLimit = kVolumeNameRoom - 1;

// `name` without one trailing backslash; nothing for a null name, or one that is empty or longer
// than 267 characters once the backslash is taken off.
std::optional<VolumeName> CopyVolumeName(const char16_t* name);

// The name as UTF-8, for device handles and log lines.
std::string VolumeText(const VolumeName& name);

}  // namespace snapwright
