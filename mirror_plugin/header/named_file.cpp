/*
 * Resolves names to host paths when opening and deleting, and swaps in a new file only once it has
 * opened.
 */
#include "mirror_plugin/header/named_file.h"

#include <memory>

#include "platform/os/file_system.h"
#include "platform/os/windows_path.h"

namespace duplane {

os::ErrorCode NamedFile::Open(const char* name, unsigned access, unsigned sharing,
                              os::FileDisposition disposition, unsigned flags) {
  if (name == nullptr) return os::SetThreadError(os::kErrorInvalidParameter);
  const os::HostPath host = os::ToHostPath(name);
  if (!host) return os::SetThreadError(host.error);
  // Opens into a separate object, so that a failed open leaves the held file and its name as they
  // were.
  auto file = std::make_unique<os::File>();
  const os::ErrorCode opened = file->Open(host.path, access, sharing, disposition, flags);
  if (opened != os::kErrorSuccess) return opened;
  file_.Store(std::move(file));
  name_.Assign(name);
  return os::kErrorSuccess;
}

os::ErrorCode NamedFile::Delete() {
  // Close leaves the name in place, so a file can be closed first and deleted afterwards.
  if (name_.empty()) return os::SetThreadError(os::kErrorInvalidState);
  const os::HostPath host = os::ToHostPath(name_.c_str());
  if (!host) return os::SetThreadError(host.error);
  return os::RemoveFile(host.path);
}

os::ErrorCode NamedFile::SetSize(uint64_t size) {
  os::File* file = file_.get();
  if (file == nullptr) return os::SetThreadError(os::kErrorInvalidHandle);
  return file->SetEnd(size);
}

}  // namespace duplane
