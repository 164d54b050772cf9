// The hive files: reading a whole hive, and changing it under the hive's lock file with an
// atomic replacement of the file.
#include <cstdlib>

#include "platform/os/file.h"
#include "platform/os/file_system.h"
#include "platform/os/lock_file.h"
#include "platform/os/registry_hive.h"

namespace os {

std::string RegistryFolder() {
  if (const char* folder = std::getenv(kRegistryFolderVariable); folder && *folder) return folder;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
    return std::string(config) + "/lumivane/registry";
  }
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/lumivane/registry";
}

namespace registry_detail {
namespace {

std::string HivePath(Hive hive) {
  return RegistryFolder() + (hive == Hive::kLocalMachine ? "/local_machine.hive" : "/current_user.hive");
}

ErrorCode ReadText(const std::string& path, std::string* text) {
  File file;
  ErrorCode error = file.Open(path, kAccessRead, kShareAll, FileDisposition::kOpenExisting);
  if (error == kErrorFileNotFound || error == kErrorPathNotFound) {
    text->clear();
    return kErrorSuccess;
  }
  if (error != kErrorSuccess) return error;
  std::uint64_t size = 0;
  if ((error = file.Size(&size)) != kErrorSuccess) return error;
  text->resize(size);
  std::size_t done = 0;
  if ((error = file.ReadAt(0, text->data(), text->size(), &done)) != kErrorSuccess) return error;
  text->resize(done);
  return kErrorSuccess;
}

ErrorCode ReadHivePath(const std::string& path, HiveKey* root) {
  std::string text;
  const ErrorCode error = ReadText(path, &text);
  if (error != kErrorSuccess) return error;
  if (!ParseHive(text, root)) {
    SetThreadError(kErrorRegistryCorrupt);
    return kErrorRegistryCorrupt;
  }
  return kErrorSuccess;
}

}  // namespace

ErrorCode ReadHive(Hive hive, HiveKey* root) { return ReadHivePath(HivePath(hive), root); }

ErrorCode ChangeHive(Hive hive, const HiveChange& change) {
  const std::string path = HivePath(hive);
  ErrorCode error = MakeFolders(RegistryFolder());
  if (error != kErrorSuccess) return error;
  LockFile lock;
  if ((error = lock.Acquire(path + ".lock")) != kErrorSuccess) return error;
  HiveKey root;
  if ((error = ReadHivePath(path, &root)) != kErrorSuccess) return error;
  bool changed = false;
  if ((error = change(root, &changed)) != kErrorSuccess) {
    SetThreadError(error);
    return error;
  }
  return changed ? ReplaceFileContent(path, SerializeHive(root)) : kErrorSuccess;
}

}  // namespace registry_detail
}  // namespace os
