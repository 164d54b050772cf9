// DataBuffer: an owned memory block for the data of the plug-in's own SCSI commands, optionally
// aligned, reused while it is large enough. One owner; not copyable; not safe for concurrent use.
#pragma once

#include <cstdint>

namespace duplane {

class DataBuffer {
 public:
  DataBuffer() = default;
  ~DataBuffer() { Free(); }
  DataBuffer(const DataBuffer&) = delete;
  DataBuffer& operator=(const DataBuffer&) = delete;

  // Makes room for `length` bytes rounded up to a multiple of 4. `alignment_mask` + 1 is the
  // alignment in bytes, raised to at least 16; mask 0 asks for none. A block already large
  // enough is kept (not cleared); a smaller one is replaced. True with the offset 0 and the size
  // the rounded length; false when no memory could be had, leaving the buffer empty.
  bool Allocate(uint32_t length, uint32_t alignment_mask);
  // Frees the block with the allocator that made it; every field becomes 0.
  void Free();

  uint8_t* data() const { return data_; }
  uint8_t* used() const { return data_ + offset_; }  // where the used area starts
  uint32_t capacity() const { return capacity_; }
  uint32_t offset() const { return offset_; }
  uint32_t size() const { return size_; }
  uint32_t alignment() const { return alignment_; }  // 0: ordinary allocation

 private:
  uint8_t* data_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t offset_ = 0;
  uint32_t size_ = 0;
  uint32_t alignment_ = 0;
};

}  // namespace duplane
