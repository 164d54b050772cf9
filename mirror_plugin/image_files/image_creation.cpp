#include "mirror_plugin/image_files/image_creation.h"

#include <cinttypes>
#include <cstring>
#include <memory>

#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/os/file_system.h"
#include "platform/os/windows_path.h"

namespace duplane {
namespace {

constexpr uint64_t kMiB = 1048576;
constexpr uint32_t kShortcutBlock = 1048576;
constexpr uint32_t kZeroBlock = 65536;
constexpr uint64_t kZeroStride = 128 * kMiB;
constexpr char kBlockMark[] = "RDS_IMG";
constexpr char kDeferredMark[] =
    "RDS_IMG NOT INITIALIZED. Will be zeroed-out on first creation of device.";

bool IsNetworkPath(const std::string& path) {
  const bool drive = path.size() >= 2 && path[1] == ':';
  return !drive && path.rfind("\\\\", 0) == 0;
}

std::string FolderPart(const std::string& path) {
  const size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

uint64_t FreeBytes(const std::string& folder) {
  const os::HostPath host = os::ToHostPath(folder);
  os::DiskSpace space;
  const os::ErrorCode error = host ? os::QueryDiskSpace(host.path, &space) : host.error;
  if (error != os::kErrorSuccess) {
    LogAlways("GetDiskFreeSpaceEx('%s') failed with error %d!", folder.c_str(),
              static_cast<int>(error));
    return 0;
  }
  return space.free_to_caller;
}

// Writes the blocks, logging the progress whenever the remaining-time estimate changes.
os::ErrorCode WriteBlocks(const os::File& file, uint64_t size, const std::vector<ZeroingBlock>& blocks,
                          uint32_t flags, uint8_t* block, uint64_t started_ms) {
  const bool deferred = (flags & kImageDeferredInit) != 0;
  uint32_t last_estimate = UINT32_MAX;
  for (const ZeroingBlock& b : blocks) {
    if (b.offset > 0) {
      const uint64_t elapsed_ms = os::MonotonicMilliseconds() - started_ms;
      const uint32_t tenths = static_cast<uint32_t>(b.offset * 1000 / size);
      const uint32_t remain =
          static_cast<uint32_t>(elapsed_ms * (size - b.offset) / b.offset / 1000);
      if (remain != last_estimate) {
        LogInfo("Progress: %u.%u%% (%" PRIu64 " MB, elapsed %u sec, remain ~%u sec)...",
                tenths / 10, tenths % 10, b.offset / kMiB,
                static_cast<uint32_t>(elapsed_ms / 1000), remain);
        last_estimate = remain;
      }
    }
    std::memset(block, 0, b.length);
    if (deferred) {
      std::memcpy(block, kDeferredMark, sizeof kDeferredMark);
    } else if ((flags & kImageValidDataShortcut) != 0) {
      for (int i = 0; i < 8; ++i) block[i] = static_cast<uint8_t>(b.offset >> (8 * i));
      std::memcpy(block + 8, kBlockMark, sizeof kBlockMark);
    }
    const os::ErrorCode error = file.WriteAt(b.offset, block, b.length);
    if (error != os::kErrorSuccess) {
      LogAlways("WriteFile() failed. Status (%u) !", error);
      return error;
    }
  }
  return os::kErrorSuccess;
}

os::ErrorCode CreateSparse(const std::string& path, const std::string& host, uint64_t size) {
  os::File file;
  os::ErrorCode error =
      file.Open(host, os::kAccessReadWrite, os::kShareRead, os::FileDisposition::kCreateNew);
  if (error != os::kErrorSuccess) {
    LogAlways("Failed to open '%s' with error %d ", path.c_str(), static_cast<int>(error));
    return os::kErrorInvalidHandle;
  }
  error = file.SetEnd(size);
  if (error != os::kErrorSuccess) {
    LogAlways("SetEndOfFile() returned error %d ", static_cast<int>(error));
    return error;
  }
  return os::kErrorSuccess;
}

}  // namespace

bool EnableManageVolumePrivilege() { return true; }

std::vector<ZeroingBlock> ZeroingBlocks(uint64_t size, bool shortcut, bool deferred) {
  std::vector<ZeroingBlock> blocks;
  const uint32_t length = shortcut ? kShortcutBlock : kZeroBlock;
  auto add = [&](uint64_t offset) {
    const uint32_t n = size < length ? static_cast<uint32_t>(size) : length;
    if (offset + n > size) offset = size - n;
    blocks.push_back({offset, n});
  };
  if (size == 0) return blocks;
  if (shortcut) {
    add(0);
    if (size > length) add(size - length);
    return blocks;
  }
  for (uint64_t offset = 0;; offset += kZeroStride) {
    add(offset);
    if (deferred || blocks.back().offset + blocks.back().length >= size) break;
  }
  return blocks;
}

bool CreateRawFile(const std::string& path, uint64_t size, uint32_t flags) {
  FunctionTracer tracer("CreateRawFile");
  LogInfo("File '%s', size: %u MB, flags 0x%x...", path.c_str(),
          static_cast<uint32_t>(size / kMiB), flags);
  const os::HostPath host = os::ToHostPath(path);
  if (!host) {
    LogAlways("CreateFile() failed, status == %u !", host.error);
    os::SetThreadError(host.error);
    return false;
  }
  if ((flags & kImageDeleteFirst) != 0) os::RemoveFile(host.path);
  if ((flags & kImageValidDataShortcut) != 0 && !EnableManageVolumePrivilege()) {
    LogAlways("Unable to allow the SeManageVolumePrivilege! Will zero out the file...");
    flags &= ~kImageValidDataShortcut;
  }
  const uint64_t started_ms = os::MonotonicMilliseconds();
  os::File file;
  os::ErrorCode error = file.Open(host.path, os::kAccessReadWrite, os::kShareNone,
                                  os::FileDisposition::kCreateNew);
  if (error != os::kErrorSuccess) {
    LogAlways("CreateFile() failed, status == %u !", error);
    return false;
  }
  error = file.SetEnd(size);
  if (error != os::kErrorSuccess) LogAlways("SetEndOfFile() failed. Status (%u) !", error);
  // The whole file is reserved first: what the blocks below do not write reads back as zeros,
  // never as what the disk held before.
  if (error == os::kErrorSuccess) error = file.Allocate(size);
  const bool shortcut = (flags & kImageValidDataShortcut) != 0;
  if (error == os::kErrorSuccess) {
    if (shortcut) {
      LogInfo("Zero out only the first and the last 1MB of the image.");
    } else {
      LogInfo("Zero out the file...");
    }
    const uint32_t length = shortcut ? kShortcutBlock : kZeroBlock;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[length]);
    if (!block) {
      LogAlways("Can't allocate memory !");
      error = os::kErrorNotEnoughMemory;
    } else {
      error = WriteBlocks(file, size, ZeroingBlocks(size, shortcut, (flags & kImageDeferredInit) != 0),
                          flags, block.get(), started_ms);
    }
  }
  if (error == os::kErrorSuccess) error = file.Flush();
  file.Close();
  if (error != os::kErrorSuccess) {
    os::RemoveFile(host.path);
    os::SetThreadError(error);
    return false;
  }
  LogInfo("File '%s' created. Total elapsed time = %u sec.", path.c_str(),
          static_cast<uint32_t>((os::MonotonicMilliseconds() - started_ms) / 1000));
  return true;
}

uint32_t CreateNewImage(const std::string& full_path, uint64_t size, uint32_t flags,
                        const std::string& user, const std::string& password) {
  (void)password;  // only for an encrypted image's user logon, which this system refuses
  size -= size % 512;
  const std::string folder = FolderPart(full_path);
  const uint64_t free_bytes = FreeBytes(folder);
  const bool sparse = (flags & kImageSparse) != 0;
  if (!sparse && free_bytes < size) {
    LogAlways("Not enough free space in '%s' (%" PRIu64 " MB) for creating '%s' (%" PRIu64 " MB)",
              folder.c_str(), free_bytes / kMiB, full_path.c_str(), size / kMiB);
    return os::kErrorDiskFull;
  }
  const bool encrypted = (flags & kImageEncrypted) != 0;
  const bool compressed = (flags & kImageCompressed) != 0;
  if (encrypted || compressed) {
    if (IsNetworkPath(full_path)) {
      if (encrypted) LogAlways("Encryption is not supported for network files! '%s'", full_path.c_str());
      if (compressed) {
        LogAlways("Compression is not supported for network files! '%s'", full_path.c_str());
      }
      return os::kErrorInvalidParameter;
    }
    // NTFS encryption and compression have no counterpart on this system's volumes.
    const std::string root = full_path.substr(0, 3);
    LogAlways(encrypted ? "Volume '%s' (%s) doesn't support encryption!"
                        : "Volume '%s' (%s) doesn't support compression!",
              root.c_str(), "host");
    return os::kErrorNotSupported;
  }
  LogInfo("Creating image '%s' : size %u MB, Sparse: %d, Encrypted: %d, Compressed: %d, "
          "DeferredInit: %d, NoInit: %d",
          full_path.c_str(), static_cast<uint32_t>(size / kMiB), sparse ? 1 : 0, 0, 0,
          (flags & kImageDeferredInit) != 0 ? 1 : 0, (flags & kImageNoInit) != 0 ? 1 : 0);
  (void)user;
  if (sparse) {
    const os::HostPath host = os::ToHostPath(full_path);
    if (!host) {
      LogAlways("Failed to open '%s' with error %d ", full_path.c_str(), static_cast<int>(host.error));
      return os::kErrorInvalidHandle;
    }
    const os::ErrorCode error = CreateSparse(full_path, host.path, size);
    if (error == os::kErrorSuccess) return os::kErrorSuccess;
    if (error == os::kErrorInvalidHandle) return error;
    LogAlways("Can not create a sparse file (error %u). Create a flat image instead.", error);
    flags = (flags & ~kImageSparse) | kImageDeleteFirst;
  }
  if (!CreateRawFile(full_path, size, flags)) {
    LogAlways("Create raw file error %d !", static_cast<int>(os::ThreadError()));
    return 29;  // ERROR_WRITE_FAULT
  }
  return os::kErrorSuccess;
}

}  // namespace duplane
