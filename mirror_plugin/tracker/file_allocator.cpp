#include "mirror_plugin/tracker/file_allocator.h"

#include <cerrno>
#include <cstring>

#include "mirror_plugin/browser/volume_characteristics.h"
#include "mirror_plugin/runtime/crc32.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/error_mapping.h"
#include "mirror_plugin/runtime/page_memory.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/file_system.h"

namespace duplane {
namespace {

// Allocator header layout.
constexpr size_t kCrcOffset = 0;
constexpr size_t kVersionOffset = 4;
constexpr size_t kSignatureOffset = 5;
constexpr size_t kBlockSizeOffset = 8;
constexpr size_t kSectorSizeOffset = 12;
constexpr size_t kListHeadOffset = 16;
constexpr size_t kEndOffset = 24;
constexpr size_t kUserDataOffset = 64;
constexpr uint8_t kVersion = 1;
constexpr int kOffsetAssertLine = 412;

template <typename Value>
Value LoadAt(const uint8_t* at) {
  Value value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <typename Value>
void StoreAt(uint8_t* at, Value value) {
  std::memcpy(at, &value, sizeof value);
}

uint64_t Key(const void* block) { return reinterpret_cast<uintptr_t>(block); }

}  // namespace

FileAllocator::FileAllocator() = default;

FileAllocator::~FileAllocator() { Close(); }

int FileAllocator::Fail(int error) {
  errno = error;
  return -1;
}

uint64_t FileAllocator::SegmentSpan() const {
  return uint64_t{sector_size_} + uint64_t{blocks_} * block_size_;
}
int64_t FileAllocator::ListHead() const { return LoadAt<int64_t>(header_ + kListHeadOffset); }
void FileAllocator::SetListHead(int64_t offset) { StoreAt(header_ + kListHeadOffset, offset); }
int64_t FileAllocator::EndOffset() const { return LoadAt<int64_t>(header_ + kEndOffset); }
void FileAllocator::SetEndOffset(int64_t offset) { StoreAt(header_ + kEndOffset, offset); }

void FileAllocator::RenewHeaderChecksum() {
  StoreAt(header_ + kCrcOffset, Crc32(header_ + 4, kAllocatorHeaderSize - 4));
}

int FileAllocator::WriteHeaderSector() {
  const os::ErrorCode error = file_.WriteAt(0, header_, sector_size_);
  return error == os::kErrorSuccess ? 0 : Fail(Win32ErrorToErrno(error));
}

int FileAllocator::WriteSegmentHeader(const Segment& segment) {
  const os::ErrorCode error =
      file_.WriteAt(segment.file_offset(), segment.header(), segment.header_size());
  return error == os::kErrorSuccess ? 0 : Fail(Win32ErrorToErrno(error));
}

int FileAllocator::Open(const std::string& path, uint32_t block_size, void* user_data,
                        size_t user_data_length, bool create) {
  VolumeCharacteristics volume;
  if (path.empty() || block_size == 0 || user_data_length > kAllocatorUserDataCapacity ||
      (user_data_length != 0 && user_data == nullptr) ||
      !GetVolumeCharacteristics(path.c_str(), &volume)) {
    return Fail(errno_value::kInvalid);
  }
  const uint32_t sector = volume.bytes_per_sector;
  if (sector < kAllocatorHeaderSize || block_size % sector != 0) return Fail(errno_value::kInvalid);
  Close();
  const os::ErrorCode opened =
      file_.Open(path, os::kAccessReadWrite | os::kAccessDelete, os::kShareRead | os::kShareDelete,
                 create ? os::FileDisposition::kCreateAlways : os::FileDisposition::kOpenExisting);
  if (opened != os::kErrorSuccess) return Fail(Win32ErrorToErrno(opened));
  path_ = path;
  sector_size_ = sector;
  block_size_ = block_size;
  header_ = AllocatePageMemory(sector);
  if (header_ == nullptr) {
    Close();
    return Fail(errno_value::kNoMemory);
  }
  if (create) {
    StoreAt(header_ + kBlockSizeOffset, block_size);
    StoreAt(header_ + kSectorSizeOffset, sector);
    SetListHead(-1);
    SetEndOffset(sector);
    header_[kVersionOffset] = kVersion;
    std::memcpy(header_ + kSignatureOffset, "FAS", 3);
    if (user_data_length != 0) std::memcpy(header_ + kUserDataOffset, user_data, user_data_length);
    RenewHeaderChecksum();
    if (WriteHeaderSector() != 0) {
      const int error = errno;
      os::RemoveFile(path);
      Close();
      return Fail(error);
    }
  } else {
    size_t done = 0;
    const os::ErrorCode read = file_.ReadAt(0, header_, sector, &done);
    if (read != os::kErrorSuccess || done != sector || CheckAllocatorHeader(header_, sector) != 0 ||
        LoadAt<uint32_t>(header_ + kBlockSizeOffset) != block_size) {
      const int error = read != os::kErrorSuccess ? Win32ErrorToErrno(read) : errno_value::kInvalid;
      Close();
      return Fail(error);
    }
    if (user_data_length != 0) std::memcpy(user_data, header_ + kUserDataOffset, user_data_length);
  }
  blocks_ = (sector - 64) / 64;
  if (CurrentSegment() == nullptr) {
    const int error = errno;
    Close();
    return Fail(error);
  }
  return 0;
}

int FileAllocator::Close() {
  int32_t cursor = -1;
  for (auto* item = loaded_.Next(cursor, nullptr); item != nullptr;
       item = loaded_.Next(cursor, item)) {
    FreePageMemory(reinterpret_cast<void*>(item->key()));
  }
  loaded_.Clear();
  current_.Release();
  FreePageMemory(header_);
  header_ = nullptr;
  file_.Close();
  blocks_ = 0;
  return 0;
}

FileAllocator::SegmentHolder FileAllocator::FindLoadedSegment(int64_t offset) {
  if (current_ && current_->file_offset() == offset) return current_;
  int32_t cursor = -1;
  for (auto* item = loaded_.Next(cursor, nullptr); item != nullptr;
       item = loaded_.Next(cursor, item)) {
    if (item->value() && item->value()->file_offset() == offset) return item->value();
  }
  return {};
}

FileAllocator::SegmentHolder FileAllocator::LoadSegment(int64_t offset) {
  SegmentHolder loaded = FindLoadedSegment(offset);
  if (loaded) return loaded;
  if (offset < static_cast<int64_t>(sector_size_) || offset >= EndOffset() ||
      (offset - sector_size_) % SegmentSpan() != 0) {
    errno = errno_value::kInvalid;
    return {};
  }
  uint8_t* header = AllocatePageMemory(sector_size_);
  if (header == nullptr) return {};
  size_t done = 0;
  const os::ErrorCode error = file_.ReadAt(offset, header, sector_size_, &done);
  auto segment =
      SegmentHolder::Make(new (std::nothrow) Segment(header, sector_size_, offset, blocks_));
  if (!segment) {
    errno = errno_value::kNoMemory;
    return {};
  }
  // A segment header that does not read back whole and intact is refused as damaged.
  if (error != os::kErrorSuccess || done != sector_size_ || !segment->ChecksumMatches()) {
    errno = error != os::kErrorSuccess ? Win32ErrorToErrno(error) : errno_value::kInvalid;
    return {};
  }
  return segment;
}

FileAllocator::SegmentHolder FileAllocator::AppendSegment() {
  const int64_t offset = EndOffset();
  const uint64_t end = offset + SegmentSpan();
  uint64_t size = 0;
  const os::ErrorCode sized = file_.Size(&size);
  if (sized != os::kErrorSuccess) {
    errno = Win32ErrorToErrno(sized);
    return {};
  }
  uint8_t* header = AllocatePageMemory(sector_size_);
  if (header == nullptr) return {};
  auto segment =
      SegmentHolder::Make(new (std::nothrow) Segment(header, sector_size_, offset, blocks_));
  if (!segment) {
    errno = errno_value::kNoMemory;
    return {};
  }
  segment->SetFreeBitmap(~uint64_t{0});
  segment->SetNextFree(-1);
  segment->RenewChecksum();
  if (end > size) {
    const os::ErrorCode extended = file_.SetEnd(end);
    if (extended != os::kErrorSuccess) {
      errno = Win32ErrorToErrno(extended);
      return {};
    }
  }
  if (WriteSegmentHeader(*segment) != 0) return {};
  SetEndOffset(static_cast<int64_t>(end));
  return segment;
}

int FileAllocator::LinkSegment(Segment& segment) {
  const int64_t head = ListHead();
  if (head == segment.file_offset()) return 0;
  if (segment.NextFree() != head) {
    segment.SetNextFree(head);
    segment.RenewChecksum();
    if (WriteSegmentHeader(segment) != 0) return -1;
  }
  SetListHead(segment.file_offset());
  RenewHeaderChecksum();
  if (WriteHeaderSector() != 0) {
    const int error = errno;
    SetListHead(segment.NextFree());
    RenewHeaderChecksum();
    return Fail(error);
  }
  return 0;
}

Segment* FileAllocator::CurrentSegment() {
  if (current_) {
    if (!current_->IsFull()) return current_.get();
    // The list head moves past a full segment in memory; the disk learns it at the next link.
    SetListHead(current_->NextFree());
    current_.Release();
  }
  // A list that runs through more segments than the file has turns in a circle: damage.
  uint64_t visited = 0;
  const uint64_t segments = (EndOffset() - sector_size_) / SegmentSpan();
  while (ListHead() != -1) {
    if (visited++ > segments) {
      errno = errno_value::kInvalid;
      return nullptr;
    }
    current_ = LoadSegment(ListHead());
    if (!current_) return nullptr;
    if (!current_->IsFull()) return current_.get();
    SetListHead(current_->NextFree());
    current_.Release();
  }
  SegmentHolder appended = AppendSegment();
  if (!appended) return nullptr;
  if (LinkSegment(*appended) != 0) {
    const int error = errno;
    SetEndOffset(EndOffset() - static_cast<int64_t>(SegmentSpan()));
    RenewHeaderChecksum();
    WriteHeaderSector();
    errno = error;
    return nullptr;
  }
  current_ = std::move(appended);
  return current_.get();
}

void* FileAllocator::Allocate(size_t) {
  if (header_ == nullptr) {
    errno = errno_value::kBadFile;
    return nullptr;
  }
  uint8_t* block = AllocatePageMemory(block_size_);
  if (block == nullptr) return nullptr;
  Segment* segment = CurrentSegment();
  int32_t index = -1;
  ChainedHashTable<Segment>::Item* item = nullptr;
  if (segment == nullptr || segment->TakeBlock(&index, block) != 0) {
    FreePageMemory(block);
    return nullptr;
  }
  if (loaded_.FindOrInsert(Key(block), current_, &item) != 0) {
    segment->ReleaseBlock(block, true);
    FreePageMemory(block);
    return nullptr;
  }
  segment->RenewChecksum();
  if (WriteSegmentHeader(*segment) != 0) {
    const int error = errno;
    segment->ReleaseBlock(block, true);
    loaded_.Erase(Key(block), nullptr);
    FreePageMemory(block);
    errno = error;
    return nullptr;
  }
  return block;
}

void* FileAllocator::AllocateArray(size_t, size_t, uint8_t) {
  errno = errno_value::kNotImplemented;
  return nullptr;
}

void* FileAllocator::AllocateFilled(size_t, uint8_t) {
  errno = errno_value::kNotImplemented;
  return nullptr;
}

int FileAllocator::Free(void* block) {
  SegmentHolder segment;
  if (block == nullptr || loaded_.Erase(Key(block), &segment) != 0 || !segment) {
    return Fail(errno_value::kNoEntry);
  }
  const int32_t index = segment->IndexOf(block);
  const bool was_full = segment->IsFull();
  const uint64_t bitmap = segment->FreeBitmap();
  const int64_t next = segment->NextFree();
  int result = segment->ReleaseBlock(block, true);
  if (result == 0) {
    result = was_full ? LinkSegment(*segment) : WriteSegmentHeader(*segment);
    if (result != 0) {
      // What the disk says of the segment may still be the old state: in memory the block stays
      // allocated too, so it is never handed out twice.
      const int64_t offset = segment->file_offset() + sector_size_ + int64_t{index} * block_size_;
      LogAlways(
          "lv_file_allocator: cannot free the block at offset %lld of '%s' (errno %d): it "
          "stays allocated",
          static_cast<long long>(offset), path_.c_str(), errno);
      segment->SetFreeBitmap(bitmap);
      segment->SetNextFree(next);
      segment->RenewChecksum();
    }
  }
  FreePageMemory(block);
  return 0;
}

int FileAllocator::DeleteBackingFile() {
  if (path_.empty()) return Fail(errno_value::kNoEntry);
  const os::ErrorCode error = os::RemoveFile(path_);
  if (error != os::kErrorSuccess && error != os::kErrorFileNotFound) {
    return Fail(Win32ErrorToErrno(error));
  }
  Close();
  path_.clear();
  return 0;
}

bool FileAllocator::LocateBlock(int64_t file_offset, int64_t* segment_offset,
                                int32_t* index) const {
  const int64_t sector = sector_size_;
  if (file_offset < 2 * sector || file_offset >= EndOffset()) return false;
  const int64_t span = static_cast<int64_t>(SegmentSpan());
  *segment_offset = (file_offset - sector) / span * span + sector;
  const int64_t inside = file_offset - *segment_offset - sector;
  if (inside < 0 || inside % block_size_ != 0) return false;
  *index = static_cast<int32_t>(inside / block_size_);
  return static_cast<uint32_t>(*index) < blocks_;
}

int FileAllocator::IsAllocated(int64_t file_offset) {
  if (header_ == nullptr) return Fail(errno_value::kBadFile);
  int64_t segment_offset = 0;
  int32_t index = 0;
  if (!LocateBlock(file_offset, &segment_offset, &index)) return Fail(errno_value::kInvalid);
  const SegmentHolder segment = LoadSegment(segment_offset);
  if (!segment) return -1;
  return segment->IsFree(index) ? Fail(errno_value::kNoEntry) : 0;
}

int FileAllocator::Load(int64_t file_offset, void** block) {
  if (header_ == nullptr) return Fail(errno_value::kBadFile);
  int64_t segment_offset = 0;
  int32_t index = 0;
  if (block == nullptr || !LocateBlock(file_offset, &segment_offset, &index)) {
    return Fail(errno_value::kInvalid);
  }
  SegmentHolder segment = LoadSegment(segment_offset);
  if (!segment) return -1;
  if (segment->IsFree(index)) return Fail(errno_value::kInvalid);
  if (void* loaded = segment->AddressOf(index)) {
    *block = loaded;
    return 0;
  }
  uint8_t* memory = AllocatePageMemory(block_size_);
  if (memory == nullptr) return -1;
  size_t done = 0;
  const os::ErrorCode read = file_.ReadAt(file_offset, memory, block_size_, &done);
  if (read != os::kErrorSuccess || done != block_size_) {
    FreePageMemory(memory);
    return Fail(read != os::kErrorSuccess ? Win32ErrorToErrno(read) : errno_value::kInvalid);
  }
  ChainedHashTable<Segment>::Item* item = nullptr;
  if (segment->TakeBlock(&index, memory) != 0) {
    FreePageMemory(memory);
    return -1;
  }
  if (loaded_.FindOrInsert(Key(memory), segment, &item) != 0) {
    segment->ReleaseBlock(memory, false);
    FreePageMemory(memory);
    return -1;
  }
  *block = memory;
  return 0;
}

int FileAllocator::Unload(int64_t file_offset) {
  int64_t segment_offset = 0;
  int32_t index = 0;
  if (header_ == nullptr || !LocateBlock(file_offset, &segment_offset, &index)) {
    return Fail(errno_value::kInvalid);
  }
  SegmentHolder segment = FindLoadedSegment(segment_offset);
  if (!segment) return -1;
  void* memory = segment->AddressOf(index);
  if (memory == nullptr) return Fail(errno_value::kInvalid);
  segment->ReleaseBlock(memory, false);
  loaded_.Erase(Key(memory), nullptr);
  FreePageMemory(memory);
  return 0;
}

int FileAllocator::Write(const void* block, size_t length) {
  auto* item = block != nullptr ? loaded_.Find(Key(block)) : nullptr;
  if (item == nullptr || !item->value() || length > block_size_) return Fail(errno_value::kInvalid);
  int64_t offset = 0;
  if (OffsetOf(block, &offset) != 0) return -1;
  const os::ErrorCode error = file_.WriteAt(offset, block, length);
  return error == os::kErrorSuccess ? 0 : Fail(Win32ErrorToErrno(error));
}

int FileAllocator::OffsetOf(const void* block, int64_t* file_offset) {
  auto* item = block != nullptr ? loaded_.Find(Key(block)) : nullptr;
  if (item == nullptr || !item->value() || file_offset == nullptr) {
    return Fail(errno_value::kNoEntry);
  }
  const int32_t index = item->value()->IndexOf(block);
  if (index < 0) {
    LogAssertFailed("lv_file_allocator", kOffsetAssertLine, "slot != SIZE_MAX");
    return Fail(errno_value::kNoEntry);
  }
  *file_offset = item->value()->file_offset() + sector_size_ + int64_t{index} * block_size_;
  return 0;
}

}  // namespace duplane
