/*
 * Opens the library under a lock on first use; a failed open is tried again at the next call.
 */
#include "mirror_plugin/core/image_device_library.h"

#include <mutex>
#include <string>

namespace duplane {

os::DynamicLibrary* ImageDeviceLibrary(os::ErrorCode* error) {
  static std::mutex lock;
  static os::DynamicLibrary library;
  std::lock_guard hold(lock);
  if (!library.IsOpen()) {
    std::string folder = os::ModulePathOf(reinterpret_cast<const void*>(&ImageDeviceLibrary));
    // Keeps the slash: /opt/a/b.so gives /opt/a/; without one, npos + 1 wraps to 0 and the folder
    // is empty.
    folder = folder.substr(0, folder.find_last_of('/') + 1);
    *error = library.Open(folder + kImageDeviceLibrary);
    if (*error != os::kErrorSuccess) return nullptr;
  }
  return &library;
}

}  // namespace duplane
