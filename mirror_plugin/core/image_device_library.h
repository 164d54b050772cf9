// The image-file plug-in that serves plain image files, loaded from beside this plug-in's own
// library once and kept for the life of the process: the creation binds its entry points, the
// storage device's close finds SscPort_CloseEx in it. Safe from any thread.
#pragma once

#include "platform/os/dynamic_library.h"
#include "platform/os/error.h"

namespace duplane {

inline constexpr char kImageDeviceLibrary[] = "Vorlanset.so";

// The loaded library, or null with the loader's error in `*error`.
os::DynamicLibrary* ImageDeviceLibrary(os::ErrorCode* error);

}  // namespace duplane
