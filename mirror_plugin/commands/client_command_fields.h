// The fields of client SCSI commands that the mirrored device's handlers decode: the block range
// of READ and WRITE by operation code, and the size of a command's first data buffer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {

// The most blocks one WRITE SAME names, as the Block Limits page announces it; a count of 0
// writes the rest of the medium from its first block (the page's WSNZ is off).
inline constexpr uint32_t kMaximumWriteSameBlocks = 16384;

// A block command's first block and block count. READ(6) and WRITE(6) carry 21 bits of block
// address and a count byte whose 0 means 256 blocks.
struct BlockRange {
  uint64_t first_block = 0;
  uint32_t blocks = 0;
};

// The range of READ(6/10/12/16), WRITE(6/10/12/16), WRITE AND VERIFY(10/12/16), VERIFY(10/12/16),
// PRE-FETCH(10/16) and ORWRITE(16); none for other codes.
std::optional<BlockRange> DecodeBlockRange(const uint8_t* cdb);

// Whether the range ends beyond a device of `capacity_blocks` blocks.
inline bool RangeBeyond(const BlockRange& range, uint64_t capacity_blocks) {
  return range.first_block > capacity_blocks ||
         range.blocks > capacity_blocks - range.first_block;
}

// Answers ILLEGAL REQUEST / LOGICAL BLOCK ADDRESS OUT OF RANGE, with a log line, when the range
// ends beyond the device; false, leaving the command alone, when it fits.
bool RefuseRangeBeyond(const char* method, ssc::LUMIVANE_SCSI_COMMAND* command, const BlockRange& range,
                       uint64_t capacity);

// Answers ILLEGAL REQUEST / INVALID FIELD IN CDB, with a log line, when a READ, WRITE, WRITE AND
// VERIFY or VERIFY of 10, 12 or 16 bytes or an ORWRITE asks for protection information
// (RDPROTECT, WRPROTECT, VRPROTECT or ORPROTECT, CDB byte 1 bits 5-7, not 0): the device keeps
// none. False, leaving the command alone, otherwise; the 6-byte forms have no such field.
bool RefuseProtectionField(const char* method, ssc::LUMIVANE_SCSI_COMMAND* command);

// Answers DATA PROTECT / WRITE PROTECTED, with a log line, to a client's write on an
// asynchronous replica (`replica`), whose copy follows its source only; false, leaving the
// command alone, elsewhere.
bool RefuseWriteOnReplica(const char* method, ssc::LUMIVANE_SCSI_COMMAND* command, bool replica);

// The smallest n for which sector_size * 2^n reaches physical_sector_size (READ CAPACITY(16)'s
// logical blocks per physical block exponent); 0, logged, for a sector size of 0 or a physical
// sector beyond 2^15 sectors.
uint32_t LogicalBlocksPerPhysicalExponent(uint32_t sector_size, uint32_t physical_sector_size);

// The size of the command's first data buffer, 0 when it has none.
inline uint32_t FirstDataBufferSize(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  if (command.m_DataBuffers.Count == 0 || command.m_DataBuffers.Buffers == nullptr ||
      command.m_DataBuffers.Buffers[0].Ptr == nullptr) {
    return 0;
  }
  return command.m_DataBuffers.Buffers[0].Size;
}

// The bytes the command may move: its transfer length, within its first data buffer.
inline uint32_t TransferRoom(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  return std::min(ssc::TransferLength(command), FirstDataBufferSize(command));
}

// The command's first data buffer, null when it has none.
inline uint8_t* FirstDataBuffer(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  return FirstDataBufferSize(command) != 0
             ? static_cast<uint8_t*>(command.m_DataBuffers.Buffers[0].Ptr)
             : nullptr;
}

}  // namespace duplane
