/*
 * Reads the big-endian parameter data of the token copies into range lists, and checks and sums
 * those lists. ReadRangeDescriptors reads `count` descriptors without a check of its own, so a
 * caller first holds `count` against the length from ReceivedParameters.
 */
#include "mirror_plugin/copy_offload/token_parameters.h"

#include <algorithm>

#include "mirror_plugin/runtime/big_endian.h"

namespace duplane {

uint32_t ReceivedParameters(const ssc::LUMIVANE_SCSI_COMMAND& command, const uint8_t** data) {
  if (command.m_DataBuffers.Count == 0 || command.m_DataBuffers.Buffers == nullptr ||
      command.m_DataBuffers.Buffers[0].Ptr == nullptr) {
    *data = nullptr;
    return 0;
  }
  *data = static_cast<const uint8_t*>(command.m_DataBuffers.Buffers[0].Ptr);
  // The smaller of the two, so that neither a short transfer nor a small first buffer lets a
  // caller read past the data.
  return std::min(ssc::TransferLength(command), ssc::SizeOf(command.m_DataBuffers.Buffers[0]));
}

std::vector<RangeDescriptor> ReadRangeDescriptors(const uint8_t* at, uint32_t count) {
  std::vector<RangeDescriptor> ranges;
  ranges.reserve(count);
  for (uint32_t i = 0; i < count; ++i, at += kRangeDescriptorLength) {
    ranges.push_back({.lba = BigEndian(at, 8), .blocks = static_cast<uint32_t>(BigEndian(at + 8, 4))});
  }
  return ranges;
}

bool RangesOverlap(const std::vector<RangeDescriptor>& ranges) {
  for (size_t a = 0; a < ranges.size(); ++a) {
    for (size_t b = a + 1; b < ranges.size(); ++b) {
      const RangeDescriptor& x = ranges[a];
      const RangeDescriptor& y = ranges[b];
      if (x.lba == y.lba) return true;
      // Empty ranges hold no block; the rest meet when each starts before the other ends.
      if (x.blocks == 0 || y.blocks == 0) continue;
      // Ranges that only touch pass: with 8 blocks at 100 and 8 at 108, 108 < 108 is false.
      if (x.lba < y.lba + y.blocks && y.lba < x.lba + x.blocks) return true;
    }
  }
  return false;
}

uint64_t TotalBlocks(const std::vector<RangeDescriptor>& ranges) {
  // 64 bits wide, since several 32-bit block counts can add up past 32 bits.
  uint64_t total = 0;
  for (const RangeDescriptor& range : ranges) total += range.blocks;
  return total;
}

}  // namespace duplane
