// FileAllocator: fixed-size blocks of a file for the change tracker's mapping files (1 MiB
// blocks, the nodes of the mapping B-tree). The file is a header sector (the allocator header,
// with the head of the list of segments that have free blocks) and segments, each a header
// sector with a 64-bit free bitmap and N = (S - 64) / 64 blocks, S being the sector size of the
// volume. Free space is kept on disk at every change of a segment; block contents are written
// only by Write. The blocks the user asked for are kept in memory until freed, unloaded or the
// allocator closes.
//
// No lock: the user serialises every call (the B-tree holds its own lock around them). Results:
// 0 or an address on success, -1 or null with errno (2, 9, 12, 17, 22, 28, 40; file errors
// mapped from their Windows codes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "mirror_plugin/runtime/allocator_pages.h"
#include "mirror_plugin/runtime/counted_holder.h"
#include "mirror_plugin/runtime/fn_common.h"
#include "mirror_plugin/runtime/page_allocator.h"
#include "platform/os/file.h"

namespace duplane {

inline constexpr size_t kAllocatorUserDataCapacity = 448;

class FileAllocator : public PageAllocator {
 public:
  FileAllocator();
  ~FileAllocator() override;
  FileAllocator(const FileAllocator&) = delete;
  FileAllocator& operator=(const FileAllocator&) = delete;

  // Opens (or with `create` makes anew, replacing any file there) the allocator file at host
  // path `path` with blocks of `block_size` bytes, a multiple of the volume's sector size. A new
  // file stores `user_data` (at most 448 bytes); an existing one gives its stored bytes back
  // there. EINVAL for a bad argument, a volume that cannot be asked, or a header sector that
  // fails its check or was made with other sectors; the file's error otherwise. Closes what was
  // open first.
  virtual int Open(const std::string& path, uint32_t block_size, void* user_data,
                   size_t user_data_length, bool create);
  // Releases every loaded block without writing it and closes the file: 0.
  virtual int Close();

  // A new zero-filled block in memory (not written yet); `size` is not used. EBADF when closed.
  void* Allocate(size_t size) override;
  void* AllocateArray(size_t count, size_t size, uint8_t fill) override;
  void* AllocateFilled(size_t size, uint8_t fill) override;
  // Frees a loaded block in the file and its memory (always released): ENOENT when unknown. A
  // segment that cannot be updated keeps the block allocated (logged: a leak, never a reuse).
  int Free(void* block) override;
  int DeleteBackingFile() override;
  int IsAllocated(int64_t file_offset) override;
  int OffsetOf(const void* block, int64_t* file_offset) override;
  // The allocated block at `file_offset` in memory; EINVAL for an offset that is no block of
  // the file, or a block that is free.
  int Load(int64_t file_offset, void** block) override;
  int Unload(int64_t file_offset) override;
  int Write(const void* block, size_t length) override;

  bool is_open() const { return header_ != nullptr; }
  uint32_t block_size() const { return block_size_; }
  uint32_t sector_size() const { return sector_size_; }
  uint32_t blocks_per_segment() const { return blocks_; }
  // The header sector as it is in memory; null while closed.
  const uint8_t* header() const { return header_; }

 private:
  using SegmentHolder = CountedHolder<Segment>;

  uint64_t SegmentSpan() const;
  int64_t ListHead() const;
  void SetListHead(int64_t offset);
  int64_t EndOffset() const;
  void SetEndOffset(int64_t offset);
  void RenewHeaderChecksum();
  int WriteHeaderSector();
  int WriteSegmentHeader(const Segment& segment);

  // The segment new blocks come from; null when none can be had.
  Segment* CurrentSegment();
  // The segment at `offset` already in memory (current one first, then those of loaded blocks).
  SegmentHolder FindLoadedSegment(int64_t offset);
  // The segment at `offset`, read from the file unless in memory; null (errno set) on failure.
  SegmentHolder LoadSegment(int64_t offset);
  SegmentHolder AppendSegment();
  int LinkSegment(Segment& segment);
  // The segment offset and block index of a block's file offset: false (EINVAL) when it is none.
  bool LocateBlock(int64_t file_offset, int64_t* segment_offset, int32_t* index) const;
  int Fail(int error);

  uint8_t* header_ = nullptr;
  uint32_t blocks_ = 0;
  uint32_t block_size_ = 0;
  uint32_t sector_size_ = 0;
  os::File file_;
  std::string path_;
  SegmentHolder current_;
  ChainedHashTable<Segment> loaded_;
};

}  // namespace duplane
