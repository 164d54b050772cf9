#include "foundation/system/system_info.h"

#include <list>
#include <mutex>
#include <vector>

#include "platform/os/dynamic_library.h"
#include "platform/os/file.h"
#include "platform/os/file_system.h"
#include "platform/os/os_version.h"
#include "platform/ui/app/common_controls.h"

namespace {

using DllGetVersionFunction = int32_t (*)(DllVersionInfo*);

// Libraries that answered GetDllVersion stay loaded for the rest of the run.
void KeepLoaded(os::DynamicLibrary library) {
  static std::mutex lock;
  static std::list<os::DynamicLibrary> kept;
  std::lock_guard<std::mutex> guard(lock);
  kept.push_back(std::move(library));
}

}  // namespace

OSVersionInfo GetOSVersionInfo() {
  const os::OsVersion version = os::QueryOsVersion();
  OSVersionInfo info;
  info.major = version.major;
  info.minor = version.minor;
  info.build = version.build;
  info.servicePack = version.description;
  return info;
}

DllVersionInfo GetDllVersion(const std::string& library) {
  os::DynamicLibrary loaded;
  if (loaded.Open(library) != os::kErrorSuccess) return {};
  auto getVersion = loaded.FunctionNamed<DllGetVersionFunction>("DllGetVersion");
  if (getVersion == nullptr) return {};
  DllVersionInfo info;
  info.size = sizeof info;
  if (getVersion(&info) != 0) return {};
  KeepLoaded(std::move(loaded));
  return info;
}

bool IsComCtl32V61OrLater() {
  // The common controls are the UI layer's, which has no library to ask.
  return ui::kCommonControlsVersion >= 0x60001;
}

bool FileExists(std::string_view path) {
  const std::string whole(path);
  if (whole.find_first_of("*?") == std::string::npos) {
    os::FileInfo info;
    return os::QueryFileInfo(whole, &info) == os::kErrorSuccess;
  }
  const size_t slash = whole.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : whole.substr(0, slash + 1);
  const std::string pattern = slash == std::string::npos ? whole : whole.substr(slash + 1);
  std::vector<os::DirectoryEntry> entries;
  return os::ListFolder(folder, pattern, &entries) == os::kErrorSuccess && !entries.empty();
}
