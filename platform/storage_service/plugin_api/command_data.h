// The data buffers of a LUMIVANE_SCSI_COMMAND seen as one run of bytes: the descriptors of
// m_DataBuffers in order. Copies never go beyond the descriptors' sizes. A view; it owns
// nothing and must not outlive the command.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/storage_service/plugin_api/scsi_command.h"

namespace ssc {

class CommandData {
 public:
  explicit CommandData(const LUMIVANE_SCSI_COMMAND& command);

  // The bytes the buffers hold together.
  size_t size() const { return size_; }
  // The one contiguous buffer when there is exactly one descriptor (else empty).
  std::span<uint8_t> contiguous() const;

  // Copies up to `bytes.size()` bytes into the buffers from `offset` on; returns the count.
  size_t CopyIn(size_t offset, std::span<const uint8_t> bytes) const;
  // Copies up to `out.size()` bytes out of the buffers from `offset` on; returns the count.
  size_t CopyOut(size_t offset, std::span<uint8_t> out) const;
  // Sets `length` bytes from `offset` on to zero (within the buffers); returns the count.
  size_t Zero(size_t offset, size_t length) const;

  // Calls `visit(segment, offset)` for each part of [offset, offset + length) that lies in one
  // descriptor, in order; stops early when it returns false.
  template <typename Visit>
  void ForEachSegment(size_t offset, size_t length, Visit&& visit) const {
    size_t base = 0;
    for (uint32_t i = 0; i < count_ && length > 0; ++i) {
      const BufferDescriptor& d = buffers_[i];
      const size_t end = base + d.Size;
      if (offset < end && d.Ptr != nullptr) {
        const size_t at = offset - base;
        const size_t n = std::min<size_t>(d.Size - at, length);
        if (!visit(std::span<uint8_t>(static_cast<uint8_t*>(d.Ptr) + at, n), offset)) return;
        offset += n;
        length -= n;
      }
      base = end;
    }
  }

 private:
  const BufferDescriptor* buffers_;
  uint32_t count_;
  size_t size_ = 0;
};

}  // namespace ssc
