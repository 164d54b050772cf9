#include "mirror_plugin/header/header_store.h"

#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/error_mapping.h"
#include "platform/os/file.h"
#include "platform/os/file_system.h"
#include "platform/os/windows_path.h"

namespace duplane {
namespace {

template <typename Kind>
std::unique_ptr<Kind> NotImplemented() {
  errno = errno_value::kNotImplemented;
  return nullptr;
}

}  // namespace

int HeaderStore::Create(const char*) { return FailWith(errno_value::kNotImplemented); }
int HeaderStore::SaveAs(const char*) { return FailWith(errno_value::kNotImplemented); }
std::unique_ptr<NodeElement> HeaderStore::AddNode() { return NotImplemented<NodeElement>(); }
std::unique_ptr<StorageElement> HeaderStore::AddDeviceStorage() {
  return NotImplemented<StorageElement>();
}
std::unique_ptr<StorageElement> HeaderStore::AddSystemStorage() {
  return NotImplemented<StorageElement>();
}

std::unique_ptr<HeaderStore> HeaderStore::Clone() { return NotImplemented<HeaderStore>(); }

int HeaderStore::DeleteFile() {
  if (read_only_) return FailWith(errno_value::kAccessDenied);
  if (path_.empty()) return 0;
  const os::HostPath host = os::ToHostPath(path_);
  os::FileInfo info;
  if (!host || os::QueryFileInfo(host.path, &info) != os::kErrorSuccess) {
    path_.clear();
    return 0;
  }
  if (const os::ErrorCode error = os::RemoveFile(host.path)) {
    Win32ErrorToErrno(error);
    return -1;
  }
  read_only_ = true;
  path_.clear();
  return 0;
}

}  // namespace duplane
