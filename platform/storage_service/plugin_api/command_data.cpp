/*
 * CopyIn, CopyOut and Zero hand their byte range to ForEachSegment, which cuts it at descriptor
 * borders, and return a running count that falls short of the request when the range runs past the
 * buffers.
 */
#include "platform/storage_service/plugin_api/command_data.h"

#include <algorithm>
#include <cstring>

namespace ssc {

CommandData::CommandData(const LUMIVANE_SCSI_COMMAND& command)
    : buffers_(command.m_DataBuffers.Buffers),
      count_(command.m_DataBuffers.Buffers != nullptr ? command.m_DataBuffers.Count : 0) {
  for (uint32_t i = 0; i < count_; ++i) {
    if (buffers_[i].Ptr != nullptr) size_ += buffers_[i].Size;
  }
}

std::span<uint8_t> CommandData::contiguous() const {
  // Several descriptors give an empty span even when their memory adjoins; the copying methods
  // serve that case.
  if (count_ != 1 || buffers_[0].Ptr == nullptr) return {};
  return {static_cast<uint8_t*>(buffers_[0].Ptr), buffers_[0].Size};
}

size_t CommandData::CopyIn(size_t offset, std::span<const uint8_t> bytes) const {
  size_t copied = 0;
  ForEachSegment(offset, bytes.size(), [&](std::span<uint8_t> segment, size_t) {
    // `copied` is also the position in `bytes`: with descriptors of 4 and 8 bytes, six bytes at
    // offset 2 go 2 into the first, 4 into the second.
    std::memcpy(segment.data(), bytes.data() + copied, segment.size());
    copied += segment.size();
    return true;
  });
  return copied;
}

size_t CommandData::CopyOut(size_t offset, std::span<uint8_t> out) const {
  size_t copied = 0;
  ForEachSegment(offset, out.size(), [&](std::span<uint8_t> segment, size_t) {
    std::memcpy(out.data() + copied, segment.data(), segment.size());
    copied += segment.size();
    return true;
  });
  return copied;
}

size_t CommandData::Zero(size_t offset, size_t length) const {
  size_t zeroed = 0;
  ForEachSegment(offset, length, [&](std::span<uint8_t> segment, size_t) {
    std::memset(segment.data(), 0, segment.size());
    zeroed += segment.size();
    return true;
  });
  return zeroed;
}

}  // namespace ssc
