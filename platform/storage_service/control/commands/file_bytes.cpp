#include "platform/storage_service/control/commands/file_bytes.h"

#include <algorithm>

#include "platform/os/file.h"

namespace storage_service::control {

os::ErrorCode ReadFileBytes(const std::string& path, std::uint64_t offset, std::uint64_t maxBytes,
                            std::string* content) {
  content->clear();
  os::File file;
  // Writers (the service log) keep the file open; reading shares with them.
  const os::ErrorCode opened = file.Open(path, os::kAccessRead, os::kShareAll,
                                         os::FileDisposition::kOpenExisting);
  if (opened != os::kErrorSuccess) return opened;
  std::uint64_t size = 0;
  if (const os::ErrorCode sized = file.Size(&size); sized != os::kErrorSuccess) return sized;
  if (offset >= size) return os::kErrorSuccess;
  content->resize(static_cast<std::size_t>(std::min(size - offset, maxBytes)));
  std::size_t done = 0;
  const os::ErrorCode read = file.ReadAt(offset, content->data(), content->size(), &done);
  content->resize(done);
  return read;
}

}  // namespace storage_service::control
