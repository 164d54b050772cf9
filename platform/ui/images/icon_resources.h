#pragma once

// Pictures carried in the resource table (platform/os/resources.h) as PNG resources.
//
// An icon N is held as resources of type "PNG": id N is its default picture, the names "N_12",
// "N_16", "N_24" and "N_32" are further sizes, and a suffix "_disabled" or "_hot" on any of
// these ids ("N_disabled", "N_16_hot") gives the look of a disabled or hot command. A file is
// embedded with lumivane_resources(<target> TYPE PNG ID 33922 FILE icons/33922.png ...).

#include <cstdint>
#include <optional>

#include "platform/os/resources.h"
#include "platform/ui/images/image.h"

namespace ui {

inline constexpr const char* kPngResourceType = "PNG";

// The PNG resource `id` of the running program (whichever module calls: this layer is shared by
// the program and the modules it loads), or of `library`; a null picture when there is no such
// resource or it does not decode. Any thread.
Image LoadPngResource(const os::ResourceKey& id);
Image LoadPngResource(const os::DynamicLibrary& library, const os::ResourceKey& id);

// The resource id of one picture of icon `icon`: the number itself for its default picture
// (no size, no suffix), else the name made of the number, "_" and the size when there is one,
// and the suffix of the state ("", "_disabled", "_hot").
os::ResourceKey IconResourceKey(uint32_t icon, std::optional<int> size, std::string_view state_suffix);

}  // namespace ui
