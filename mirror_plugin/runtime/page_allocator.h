// The block-allocator interface that the plug-in's growable arrays, its tracker's B-tree and its
// allocator files are written against, with its process-wide heap instance. An implementation
// offers what it can and fails the rest with errno ENOSYS (40): the heap allocates, fills and
// frees memory; a file allocator hands out blocks of a file, loads and writes them by their file
// offsets. Results: an address or 0 on success, null or -1 with the reason in errno.
#pragma once

#include <cstddef>
#include <cstdint>

namespace duplane {

class PageAllocator {
 public:
  virtual ~PageAllocator() = default;
  // A block of `size` bytes; null for size 0 (errno untouched) or, with errno ENOMEM, when there
  // is no memory. A file allocator gives one of its blocks, whatever the size asked.
  virtual void* Allocate(size_t size) = 0;
  // AllocateFilled(count * size, fill); null with ENOMEM when the product overflows.
  virtual void* AllocateArray(size_t count, size_t size, uint8_t fill);
  // A block of `size` bytes, each set to `fill`; null with ENOMEM when there is no memory.
  virtual void* AllocateFilled(size_t size, uint8_t fill);
  // Releases a block of this allocator (null is ignored): 0, or -1 with errno.
  virtual int Free(void* block) = 0;
  // Deletes the file that holds the blocks and closes the allocator.
  virtual int DeleteBackingFile();
  // 0 when the block at `file_offset` is allocated, else -1 (ENOENT when it is free).
  virtual int IsAllocated(int64_t file_offset);
  // The file offset of a block in memory.
  virtual int OffsetOf(const void* block, int64_t* file_offset);
  // The block at `file_offset` in memory (read from the file unless it is loaded already).
  virtual int Load(int64_t file_offset, void** block);
  // Drops the block at `file_offset` from memory without writing it.
  virtual int Unload(int64_t file_offset);
  // Writes the first `length` bytes of a loaded block at its file offset.
  virtual int Write(const void* block, size_t length);
  // Does nothing.
  virtual void NoOperation() {}
};

// The process-wide heap allocator, made on first use (safe when several threads ask at once).
// It allocates, fills and frees; every other operation fails with ENOSYS.
PageAllocator& DefaultAllocator();

}  // namespace duplane
