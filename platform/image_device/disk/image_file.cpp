#include "platform/image_device/disk/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "platform/image_device/scsi/disk_description.h"
#include "platform/os/file_system.h"

namespace image_device {

os::ErrorCode ImageFile::Open(const ImageFileOptions& options) {
  Close();
  const unsigned access = options.read_only ? os::kAccessRead : os::kAccessReadWrite;
  // Never opened write-through: a write that must be durable says so itself (RWF_DSYNC, the
  // same one trip to the disk), so the initiators' write cache can be switched on at any time.
  os::ErrorCode error = file_.Open(options.host_path, access, os::kShareRead,
                                   os::FileDisposition::kOpenExisting, os::kFileFlagsNone);
  if (error != os::kErrorSuccess) return error;
  uint64_t size = 0;
  error = file_.Size(&size);
  if (error != os::kErrorSuccess) {
    file_.Close();
    return error;
  }
  if (size <= options.header_bytes || (size - options.header_bytes) < kBlockSize) {
    file_.Close();
    return os::kErrorFileInvalid;
  }
  if (!options.read_only) {
    if (error = OpenFlushFiles(); error != os::kErrorSuccess) {
      Close();
      return error;
    }
  }
  options_ = options;
  write_back_.store(options.write_back && !options.read_only, std::memory_order_release);
  blocks_.store((size - options.header_bytes) / kBlockSize, std::memory_order_release);
  return os::kErrorSuccess;
}

os::ErrorCode ImageFile::OpenFlushFiles() {
  // Through the open descriptor, not the path: the very file, even were the path renamed since.
  const std::string opened = "/proc/self/fd/" + std::to_string(file_.native_handle());
  for (os::File& flush_file : flush_files_) {
    // Read access suffices for a flush; the device's own open denies other writers, not this.
    const os::ErrorCode error = flush_file.Open(
        opened, os::kAccessRead, os::kShareRead | os::kShareWrite, os::FileDisposition::kOpenExisting);
    if (error != os::kErrorSuccess) return error;
  }
  return os::kErrorSuccess;
}

void ImageFile::Close() {
  for (os::File& flush_file : flush_files_) flush_file.Close();
  file_.Close();
  flushes_.store(0, std::memory_order_relaxed);
  write_back_.store(false, std::memory_order_release);
  blocks_.store(0, std::memory_order_release);
}

os::ErrorCode ImageFile::Read(uint64_t offset, void* buffer, size_t size) const {
  size_t done = 0;
  const os::ErrorCode error = file_.ReadAt(options_.header_bytes + offset, buffer, size, &done);
  if (error != os::kErrorSuccess) return error;
  // Blocks within the capacity always lie inside the file.
  return done == size ? os::kErrorSuccess : os::kErrorHandleEof;
}

bool ImageFile::ReadCached(uint64_t offset, void* buffer, size_t size) const {
  iovec piece{buffer, size};
  // RWF_NOWAIT answers EAGAIN, or a short count, where the data is not in the page cache.
  const ssize_t got = preadv2(file_.native_handle(), &piece, 1,
                              static_cast<off_t>(options_.header_bytes + offset), RWF_NOWAIT);
  return got >= 0 && static_cast<size_t>(got) == size;
}

os::ErrorCode ImageFile::Write(uint64_t offset, const void* data, size_t size, bool durable) const {
  if (!write_back()) {
    // Written through, the cache holds only what writers like this one are about to flush.
    const SharedFlush::Mark mark = MarkBeforeCopy();
    if (const os::ErrorCode error = WriteToCache(offset, data, size); error != os::kErrorSuccess) {
      return error;
    }
    return Flush(mark);
  }
  if (options_.read_only) return os::kErrorWriteProtect;
  if (observer_ != nullptr) {
    if (const os::ErrorCode kept = observer_->BeforeWrite(offset, size); kept != 0) return kept;
  }
  const uint64_t at = options_.header_bytes + offset;
  if (!durable) return CopyInPieces(at, data, size);
  // The cache may hold much else, which a flush of the whole file would wait for.
  const SharedFlush::Mark mark = MarkBeforeCopy();
  flushes_.fetch_add(1, std::memory_order_relaxed);
  return shared_flush_.EndDurableWrite(mark, file_.WriteAtDurably(at, data, size));
}

os::ErrorCode ImageFile::WriteToCache(uint64_t offset, const void* data, size_t size) const {
  if (options_.read_only) return os::kErrorWriteProtect;
  if (observer_ != nullptr) {
    if (const os::ErrorCode kept = observer_->BeforeWrite(offset, size); kept != 0) return kept;
  }
  const os::ErrorCode error = CopyInPieces(options_.header_bytes + offset, data, size);
  // The disk takes the data now, beside the flush that runs, which then has the less to wait for.
  if (error == os::kErrorSuccess) file_.StartWriteback(options_.header_bytes + offset, size);
  return error;
}

os::ErrorCode ImageFile::CopyInPieces(uint64_t at, const void* data, size_t size) const {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // Each piece ends on a boundary of kCachePieceBytes, so its folios are of that size at most.
    const size_t piece = std::min<uint64_t>(size, kCachePieceBytes - at % kCachePieceBytes);
    if (const os::ErrorCode error = file_.WriteAt(at, bytes, piece); error != os::kErrorSuccess) {
      return error;
    }
    at += piece;
    bytes += piece;
    size -= piece;
  }
  return os::kErrorSuccess;
}

os::ErrorCode ImageFile::Zero(uint64_t offset, uint64_t size) const {
  const ByteRange range{offset, size};
  return Zero(std::span(&range, 1));
}

os::ErrorCode ImageFile::Zero(std::span<const ByteRange> ranges) const {
  if (options_.read_only) return os::kErrorWriteProtect;
  const SharedFlush::Mark mark = MarkBeforeCopy();
  bool zeroed = false;
  for (const ByteRange& range : ranges) {
    if (observer_ != nullptr) {
      if (const os::ErrorCode kept = observer_->BeforeWrite(range.offset, range.size); kept != 0) {
        // What the ranges before it freed is on the disk all the same.
        if (zeroed && !write_back()) Flush(mark);
        return kept;
      }
    }
    const os::ErrorCode error = file_.ZeroRange(options_.header_bytes + range.offset, range.size);
    if (error != os::kErrorSuccess) {
      if (zeroed && !write_back()) Flush(mark);
      return error;
    }
    zeroed = true;
  }
  if (!zeroed || write_back()) return os::kErrorSuccess;
  return Flush(mark);
}

os::ErrorCode ImageFile::SetWriteBack(bool on) {
  if (options_.read_only) return os::kErrorNotSupported;
  // Writes that start after the switch flush themselves; the flush takes those before it.
  write_back_.store(on, std::memory_order_release);
  return on ? os::kErrorSuccess : Flush(switch_flushes_);
}

os::ErrorCode ImageFile::Flush(SharedFlush::WholeFlushReader& reader) const {
  if (options_.read_only) return os::kErrorSuccess;
  return shared_flush_.AwaitWhole(reader);
}

os::ErrorCode ImageFile::Flush(SharedFlush::Mark mark) const {
  if (options_.read_only) return os::kErrorSuccess;
  return shared_flush_.Await(mark);
}

os::ErrorCode ImageFile::FlushData(size_t slot) const {
  flushes_.fetch_add(1, std::memory_order_relaxed);
  return flush_files_[slot].FlushData();
}

os::ErrorCode ImageFile::FileId(ImageFileId* id) const {
  struct statx info {};
  if (statx(file_.native_handle(), "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &info) != 0) {
    return os::kErrorFunctionFailed;
  }
  id->inode = info.stx_ino;
  id->birth_ns = (info.stx_mask & STATX_BTIME) == 0
                     ? 0
                     : static_cast<uint64_t>(info.stx_btime.tv_sec) * 1000000000u +
                           info.stx_btime.tv_nsec;
  return os::kErrorSuccess;
}

os::ErrorCode ImageFile::DataRanges(uint64_t offset, uint64_t size,
                                   std::vector<std::pair<uint64_t, uint64_t>>* ranges) const {
  ranges->clear();
  const int fd = file_.native_handle();
  const off_t end = static_cast<off_t>(options_.header_bytes + offset + size);
  off_t at = static_cast<off_t>(options_.header_bytes + offset);
  while (at < end) {
    const off_t data = lseek(fd, at, SEEK_DATA);
    if (data < 0 || data >= end) break;  // ENXIO: no data after `at`
    off_t hole = lseek(fd, data, SEEK_HOLE);
    if (hole < 0 || hole > end) hole = end;
    ranges->emplace_back(static_cast<uint64_t>(data) - options_.header_bytes,
                         static_cast<uint64_t>(hole - data));
    at = hole;
  }
  return os::kErrorSuccess;
}

uint64_t ImageFile::NextData(uint64_t offset) const {
  const off_t data =
      lseek(file_.native_handle(), static_cast<off_t>(options_.header_bytes + offset), SEEK_DATA);
  if (data < 0 || static_cast<uint64_t>(data) - options_.header_bytes >= blocks() * kBlockSize) {
    return UINT64_MAX;
  }
  return static_cast<uint64_t>(data) - options_.header_bytes;
}

os::ErrorCode ImageFile::Extend(uint64_t bytes) {
  if (options_.read_only) return os::kErrorWriteProtect;
  const uint64_t added = bytes / kBlockSize;
  if (added == 0) return os::kErrorSuccess;
  // A file ends at most at the largest signed 64-bit offset: more would wrap the new end below
  // the old one and cut the image.
  const uint64_t most_blocks = (static_cast<uint64_t>(INT64_MAX) - options_.header_bytes) / kBlockSize;
  if (added > most_blocks - blocks()) return os::kErrorInvalidParameter;
  const uint64_t old_end = options_.header_bytes + blocks() * kBlockSize;
  const uint64_t new_blocks = blocks() + added;
  const uint64_t new_end = options_.header_bytes + new_blocks * kBlockSize;
  uint64_t allocated = 0;
  os::ErrorCode error = file_.AllocatedSize(&allocated);
  if (error != os::kErrorSuccess) return error;
  if (allocated >= old_end) {
    // Asked first, so that growth past the free space never fills the disk before it fails.
    os::DiskSpace space;
    error = os::QueryDiskSpace(options_.host_path, &space);
    if (error != os::kErrorSuccess) return error;
    if (space.free_to_caller < new_end - old_end) return os::kErrorDiskFull;
    error = file_.Allocate(new_end);
    if (error != os::kErrorSuccess) {
      file_.SetEnd(old_end);
      return error;
    }
  } else {
    error = file_.SetEnd(new_end);
    if (error != os::kErrorSuccess) return error;
  }
  blocks_.store(new_blocks, std::memory_order_release);
  return os::kErrorSuccess;
}

}  // namespace image_device
