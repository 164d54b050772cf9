// A module that reaches the operating-system layer from inside a loaded library: the layer test
// loads it as two libraries and compares what each sees with what the program sees.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/windows_path.h"
#include "tests/loadable_modules/probe/layer_probe.h"

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

os::File& HeldFile() {
  static os::File file;
  return file;
}

}  // namespace

PROBE_EXPORT uint32_t probe_hold_exclusive(const char* path) {
  return HeldFile().Open(path, os::kAccessReadWrite, os::kShareNone,
                         os::FileDisposition::kOpenExisting);
}

PROBE_EXPORT void probe_release() { HeldFile().Close(); }

PROBE_EXPORT uint32_t probe_open_shared(const char* path) {
  os::File file;
  return file.Open(path, os::kAccessRead, os::kShareAll, os::FileDisposition::kOpenExisting);
}

PROBE_EXPORT uint64_t probe_monotonic_milliseconds() { return os::MonotonicMilliseconds(); }

PROBE_EXPORT uint32_t probe_thread_error() { return os::ThreadError(); }

PROBE_EXPORT int probe_host_folder(char drive, char* buffer, std::size_t size) {
  const std::optional<std::string> folder = os::VolumeTable::HostFolder(drive);
  if (!folder || folder->size() >= size) return 0;
  std::memcpy(buffer, folder->c_str(), folder->size() + 1);
  return 1;
}
