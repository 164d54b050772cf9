/*
 * Sorts a storage's location text into kinds, derives the folder for its journals from the kind,
 * and makes a free file name in a given folder. JournalFolderOf may hand back a folder with its
 * trailing separator, which MakeJournalName strips before it builds the path. The random part
 * comes from a small seeded generator whose draws are filtered to letters and digits, and a
 * candidate is tested against the file system before it is handed out.
 */
#include "mirror_plugin/tracker/journal_names.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "mirror_plugin/browser/volume_characteristics.h"
#include "mirror_plugin/tracker/tracker_codes.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"

namespace duplane {
namespace {

constexpr int kNameAttempts = 50;
constexpr size_t kRandomLength = 6;
constexpr uint32_t kEmptySeed = 0x12345987;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// x = 16807 x mod (2^31 - 1), by Schrage's method so that nothing overflows 32 bits.
uint32_t NextDraw(uint32_t x) {
  constexpr int32_t kModulus = 2147483647;
  constexpr int32_t kMultiplier = 16807;
  constexpr int32_t kQuotient = kModulus / kMultiplier;   // 127773
  constexpr int32_t kRemainder = kModulus % kMultiplier;  // 2836
  const int32_t value = static_cast<int32_t>(x % static_cast<uint32_t>(kModulus));
  int32_t next = kMultiplier * (value % kQuotient) - kRemainder * (value / kQuotient);
  // From x = 127773 the difference is 0 - 2836, and adding the modulus gives 2147480811, which is
  // 16807 x 127773.
  if (next <= 0) next += kModulus;
  return static_cast<uint32_t>(next);
}

uint32_t NameSeed() {
  const uint64_t counter = static_cast<uint64_t>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  const uint64_t sum = counter + os::CurrentProcessId() + os::CurrentThreadId();
  const uint64_t file_time = os::ToFileTime(os::UtcNow()).value_or(0);
  const uint32_t seed = static_cast<uint32_t>(sum) ^ static_cast<uint32_t>(file_time);
  // NextDraw turns 0 into the modulus and the modulus into itself, so a zero seed would never
  // yield a letter or digit.
  return seed == 0 ? kEmptySeed : seed;
}

bool Exists(const std::string& windows_path) {
  const std::string host = VolumeHostPath(windows_path);
  if (host.empty()) return false;
  struct stat info;
  // An error other than "not found", such as a denied access, counts as an existing file, so a
  // name that cannot be checked is passed over.
  return stat(host.c_str(), &info) == 0 || errno != ENOENT;
}

}  // namespace

JournalLocationKind JournalLocationKindOf(const std::string& location) {
  // Device paths hold separators and iSCSI names hold dots, so these prefixes must be tested
  // before the folder and extension rules.
  if (StartsWith(location, "\\\\.\\") || StartsWith(location, "\\\\?\\")) {
    return JournalLocationKind::kDevicePath;
  }
  if (location == "RAM") return JournalLocationKind::kMemory;
  if (StartsWith(location, "iqn.")) return JournalLocationKind::kIscsiTarget;
  const size_t separator = location.find_last_of("\\/");
  // The search starts behind the last separator: "D:\a.b\cbt" is a folder, "D:\a.b\cbt.x" a file
  // path.
  const size_t dot = location.find('.', separator == std::string::npos ? 0 : separator + 1);
  const bool has_folder = separator != std::string::npos;
  const bool has_extension = dot != std::string::npos;
  if (location.empty()) return JournalLocationKind::kUnusable;
  if (!has_folder) {
    return has_extension ? JournalLocationKind::kUnusable : JournalLocationKind::kBareName;
  }
  return has_extension ? JournalLocationKind::kFilePath : JournalLocationKind::kFolder;
}

std::string JournalFolderOf(const std::string& location, const std::string& image_folder) {
  switch (JournalLocationKindOf(location)) {
    case JournalLocationKind::kBareName:
      return image_folder;
    case JournalLocationKind::kFolder:
      return location;
    case JournalLocationKind::kFilePath:
      return location.substr(0, location.find_last_of("\\/") + 1);
    default:
      return std::string();
  }
}

uint32_t MakeJournalName(const std::string& folder, const std::string& device_name,
                         std::string* path) {
  // The name becomes part of a path: it must not leave the folder.
  if (device_name.empty() || device_name.find_first_of("\\/:") != std::string::npos ||
      device_name.find("..") != std::string::npos) {
    return tracker_error::kInvalidParameter;
  }
  std::string base = folder;
  while (!base.empty() && IsSeparator(base.back())) base.pop_back();
  char formatted[kTrackerPathLimit];
  const int length = std::snprintf(formatted, sizeof formatted, "%s\\%s_CBT_Journal_XXXXXX.lvcbt",
                                   base.c_str(), device_name.c_str());
  if (length < 0 || static_cast<size_t>(length) >= sizeof formatted) {
    return tracker_error::kFunctionFailed;
  }
  std::string candidate(formatted, static_cast<size_t>(length));
  // The last match is the template's own, even if the device name contains the same six letters.
  const size_t random_at = candidate.rfind("XXXXXX");
  if (random_at == std::string::npos) return tracker_error::kInvalidName;
  uint32_t x = NameSeed();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    for (size_t i = 0; i < kRandomLength; ++i) {
      char c = 0;
      do {
        x = NextDraw(x);
        // The low 15 bits are scaled to 0 to 126: a draw of 16807 gives 65, the letter A. Other
        // characters are drawn again.
        c = static_cast<char>((x & 0x7FFF) * 127 / 32768);
      } while (!std::isalnum(static_cast<unsigned char>(c)));
      candidate[random_at + i] = c;
    }
    if (!Exists(candidate)) {
      *path = candidate;
      // The file is not created here, so the name is free only as of the check above.
      return 0;
    }
  }
  return tracker_error::kAlreadyExists;
}

}  // namespace duplane
