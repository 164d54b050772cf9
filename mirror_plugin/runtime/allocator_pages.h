// The on-disk pieces of the file space allocator that the change tracker keeps its index in:
// the check of the allocator file's header sector ("FAS", guarded by CRC-32 over bytes 4-511)
// and the segment object of one allocator segment. Nothing here locks; the allocator serialises.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mirror_plugin/runtime/growable_array.h"

namespace duplane {

inline constexpr size_t kAllocatorHeaderSize = 512;

// -1 when the header is not valid (CRC of bytes 4-511, version 0 or 1, signature "FAS", a
// non-zero unit size and a non-zero size that is a multiple of it); 0 when valid with
// `expected_unit_size`, 1 when valid with another unit size.
int CheckAllocatorHeader(const uint8_t* header, uint32_t expected_unit_size);

// One segment of an allocator file in memory: its header sector (CRC-32 at offset 0 over bytes
// 4 .. S - 1, the 64-bit free bitmap at offset 8, the file offset of the next segment with free
// blocks at offset 16) and the blocks of it that are loaded, as (memory address, block index)
// pairs in the order they were registered. Owns the header buffer (page memory). Shared through
// CountedHolders by the allocator's current segment and its loaded blocks; no lock.
class Segment {
 public:
  static constexpr uint32_t kMaxBlocks = 64;

  // Takes `header`, a page-memory buffer of `header_size` bytes, of the segment at `file_offset`
  // with `blocks` blocks (at most 64).
  Segment(uint8_t* header, uint32_t header_size, int64_t file_offset, uint32_t blocks);
  ~Segment();
  Segment(const Segment&) = delete;
  Segment& operator=(const Segment&) = delete;

  // Registers `address` as block `*index`, or with -1 as the lowest free block (written back),
  // and clears the block's free bit (the checksum is left to the writer). 0; 1 with errno EEXIST
  // when the block is not free (nothing changes); -1 with ENOSPC when no block is free, EINVAL
  // for an index at or above the block count, ENOMEM when the list cannot grow.
  int TakeBlock(int32_t* index, void* address);
  // Drops the loaded block at `address`; with `mark_free` sets its free bit and renews the
  // checksum. 0, or -1 with errno EINVAL for a null address, ENOENT for an unknown one.
  int ReleaseBlock(void* address, bool mark_free);
  // The address of a loaded block; null with EINVAL for an index out of range, ENOENT for a free
  // block or one not loaded.
  void* AddressOf(int32_t index) const;
  // The block index of a loaded address; -1 with EINVAL for null, ENOENT when unknown.
  int32_t IndexOf(const void* address) const;
  // True when no block is free (the block count plus the set bits make 64).
  bool IsFull() const;
  bool IsFree(int32_t index) const { return (FreeBitmap() >> index & 1) != 0; }

  uint64_t FreeBitmap() const;
  void SetFreeBitmap(uint64_t bitmap);
  int64_t NextFree() const;
  void SetNextFree(int64_t offset);
  // Stores the CRC-32 of bytes 4 .. S - 1 at offset 0.
  void RenewChecksum();
  // True when the stored CRC-32 matches.
  bool ChecksumMatches() const;

  const uint8_t* header() const { return header_; }
  uint32_t header_size() const { return header_size_; }
  int64_t file_offset() const { return file_offset_; }
  uint32_t blocks() const { return blocks_; }
  size_t loaded_count() const { return loaded_.size(); }

 private:
  struct LoadedBlock {
    void* address;
    int32_t index;
  };
  // The position of `address` in the list; the list's size, with errno EINVAL (null) or ENOENT,
  // when it is not there.
  size_t Find(const void* address) const;

  uint8_t* header_;
  uint32_t header_size_;
  int64_t file_offset_;
  uint32_t blocks_;
  GrowableArray<LoadedBlock> loaded_;
};

}  // namespace duplane
