// The hive files: reading a whole hive, and changing it under the hive's lock file with an
// atomic replacement of the file, one change at a time or a thread's batch of them at once.
#include <sys/stat.h>

#include <array>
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
  // A pipe in the hive's place would hold the open until someone writes to it, and a folder or
  // device holds no hive: either is refused as a hive that cannot be read.
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return kErrorRegistryCorrupt;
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

// The batches the calling thread has open, by hive.
HiveBatch*& ThreadBatch(Hive hive) {
  thread_local std::array<HiveBatch*, 2> batches{};
  return batches[hive == Hive::kLocalMachine ? 0 : 1];
}

// Takes the hive's lock into `lock` and reads the hive into `root`.
ErrorCode LockAndRead(const std::string& path, LockFile* lock, HiveKey* root) {
  ErrorCode error = MakeFolders(RegistryFolder());
  if (error != kErrorSuccess) return error;
  if ((error = lock->Acquire(path + ".lock")) != kErrorSuccess) return error;
  return ReadHivePath(path, root);
}

}  // namespace

ErrorCode ReadHive(Hive hive, HiveKey* root) {
  if (const HiveBatch* batch = ThreadBatch(hive)) {
    batch->root.CopyTo(root);
    return kErrorSuccess;
  }
  return ReadHivePath(HivePath(hive), root);
}

ErrorCode ChangeHive(Hive hive, const HiveChange& change) {
  HiveBatch* batch = ThreadBatch(hive);
  LockFile lock;
  HiveKey read;
  const std::string path = HivePath(hive);
  ErrorCode error = batch != nullptr ? kErrorSuccess : LockAndRead(path, &lock, &read);
  if (error != kErrorSuccess) return error;
  HiveKey& root = batch != nullptr ? batch->root : read;
  bool changed = false;
  if ((error = change(root, &changed)) != kErrorSuccess) {
    SetThreadError(error);
    return error;
  }
  if (batch != nullptr) {
    batch->changed = batch->changed || changed;
    return kErrorSuccess;
  }
  return changed ? ReplaceFileContent(path, SerializeHive(root)) : kErrorSuccess;
}

void OpenHiveBatch(Hive hive, std::unique_ptr<HiveBatch>* batch) {
  if (ThreadBatch(hive) != nullptr) return;
  auto opened = std::make_unique<HiveBatch>();
  opened->hive = hive;
  if (LockAndRead(HivePath(hive), &opened->lock, &opened->root) != kErrorSuccess) return;
  ThreadBatch(hive) = opened.get();
  *batch = std::move(opened);
}

ErrorCode CloseHiveBatch(std::unique_ptr<HiveBatch> batch) {
  ThreadBatch(batch->hive) = nullptr;
  if (!batch->changed) return kErrorSuccess;
  return ReplaceFileContent(HivePath(batch->hive), SerializeHive(batch->root));
}

}  // namespace registry_detail
}  // namespace os
