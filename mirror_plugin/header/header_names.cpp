/*
 * Recognises header paths, derives them from other paths, and builds unique and temporary names.
 * MakeHeaderPath swaps the extension, or falls back to a stem with a placeholder that
 * MakeUniqueName fills with random letters and digits until FileExists finds no such file. Nothing
 * is created here, so another process can still take a name before the caller does.
 */
#include "mirror_plugin/header/header_names.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/error_mapping.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/thread.h"
#include "platform/os/time.h"
#include "platform/os/windows_path.h"

namespace duplane {
namespace {

constexpr int kUniqueNameAttempts = 50;
constexpr char kPlaceholder[] = "XXXXXX";

// The minimal standard generator in Schrage's form on signed 32-bit values.
int32_t NextDraw(int32_t& state) {
  // Zero would reproduce itself forever, so it is replaced by a fixed start value.
  if (state == 0) state = 305420679;
  const int32_t high = state / 127773;
  // Computed in unsigned arithmetic because the products overflow 32 bits; the wrapped difference
  // is the right signed value. A state of 1 gives 16807.
  int32_t next = static_cast<int32_t>(static_cast<uint32_t>(16807) * static_cast<uint32_t>(state) -
                                      static_cast<uint32_t>(high) * 2147483647u);
  if (next < 0) next = static_cast<int32_t>(static_cast<uint32_t>(next) + 2147483647u);
  state = next;
  return next;
}

char NextNameCharacter(int32_t& state) {
  for (;;) {
    // Scales the low 15 bits to a code from 0 to 126, and the loop drops codes that are not
    // alphanumeric. A draw of 16807 gives 65, the letter A.
    const int code = static_cast<int>((NextDraw(state) % 32768) * 127 / 32768);
    if (std::isalnum(code)) return static_cast<char>(code);
  }
}

bool FileExists(const std::string& windows_path) {
  const os::HostPath host = os::ToHostPath(windows_path);
  if (!host) return true;  // a name that cannot be resolved is never offered
  os::FileInfo info;
  const os::ErrorCode error = os::QueryFileInfo(host.path, &info);
  // Only a definite "not found" frees a name; another error, such as denied access, counts as
  // existing.
  return error != os::kErrorFileNotFound && error != os::kErrorPathNotFound;
}

// Mixes the clock with uptime, process and thread identifiers, so that callers starting together
// are likely to try different names.
int32_t Seed() {
  const uint64_t file_time = os::ToFileTime(os::UtcNow()).value_or(0);
  const uint64_t counter =
      os::MonotonicMilliseconds() + os::CurrentProcessId() + os::CurrentThreadId();
  return static_cast<int32_t>(static_cast<uint32_t>(file_time) ^ static_cast<uint32_t>(counter));
}

}  // namespace

bool IsHeaderPath(const char* path) {
  if (path == nullptr) {
    errno = errno_value::kInvalid;
    return false;
  }
  const char* dot = std::strrchr(path, '.');
  const char* slash = std::strrchr(path, '\\');
  // A dot before the last backslash belongs to a folder: "C:\a.lvdsk\disk" is not a header path.
  if (dot == nullptr || (slash != nullptr && slash > dot)) return false;
  return strcasecmp(dot + 1, kHeaderExtension) == 0;
}

uint32_t MakeUniqueName(char* path) {
  if (path == nullptr) return os::kErrorInvalidParameter;
  char* place = std::strstr(path, kPlaceholder);
  if (place == nullptr) return os::kErrorInvalidName;
  int32_t state = Seed();
  for (int attempt = 0; attempt < kUniqueNameAttempts; ++attempt) {
    // Overwrites the same six characters on each attempt, so after 50 collisions `path` holds the
    // last name tried and no placeholder.
    for (size_t i = 0; i < sizeof kPlaceholder - 1; ++i) place[i] = NextNameCharacter(state);
    if (!FileExists(path)) return os::kErrorSuccess;
  }
  return os::kErrorAlreadyExists;
}

int MakeHeaderPath(char (&out)[kHeaderPathCapacity + 1], const char* path) {
  if (path == nullptr) {
    errno = errno_value::kInvalid;
    return -1;
  }
  const std::string given(path);
  const size_t slash = given.find_last_of("\\/:");
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  std::string name = given.substr(name_start);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  // "D:\data\disk.img" becomes "D:\data\disk.lvdsk", while "D:\data\" and "D:\data\.img" leave no
  // stem and get a unique name.
  const bool unique = name.empty();
  std::string result =
      given.substr(0, name_start) + (unique ? kUniqueHeaderStem : name) + "." + kHeaderExtension;
  if (result.size() > kHeaderPathCapacity) {
    errno = errno_value::kRange;
    return -1;
  }
  std::memcpy(out, result.c_str(), result.size() + 1);
  // Filling the placeholder keeps the length, so the capacity check above still holds.
  if (unique) {
    const uint32_t code = MakeUniqueName(out);
    if (Win32ErrorToErrno(code) != 0) return -1;
  }
  return 0;
}

char* MakeTempPath(const char* path) {
  if (path == nullptr || path[0] == '\0') {
    errno = errno_value::kInvalid;
    return nullptr;
  }
  const size_t length = std::strlen(path);
  // sizeof ".tmp" is 5 and includes the terminator, so a path of 10 characters needs 15 bytes.
  auto* temp = static_cast<char*>(std::malloc(length + sizeof ".tmp"));
  if (temp == nullptr) {
    errno = errno_value::kNoMemory;
    return nullptr;
  }
  std::memcpy(temp, path, length);
  std::memcpy(temp + length, ".tmp", sizeof ".tmp");
  return temp;
}

}  // namespace duplane
