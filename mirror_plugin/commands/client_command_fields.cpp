/*
 * Decodes the block range of a client command and holds the checks that can end the command before
 * it reaches the storage. Each check returns true once it has put the error sense into the
 * command, and the handler must then return without doing the transfer. False means the command is
 * untouched and processing goes on. The checks are independent, so their order in a handler
 * decides which error the client sees.
 */
#include "mirror_plugin/commands/client_command_fields.h"

#include <cinttypes>

#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {

// The data path handlers dereference the result unchecked, so an operation code routed to them
// needs a case here.
std::optional<BlockRange> DecodeBlockRange(const uint8_t* cdb) {
  switch (cdb[0]) {
    case 0x08:  // READ(6)
    case 0x0A:  // WRITE(6)
      // The mask drops the top three bits of byte 1, which are not address: bytes E1 00 10 give
      // block 0x010010.
      return BlockRange{BigEndian(cdb + 1, 3) & 0x1FFFFF, cdb[4] == 0 ? 256u : cdb[4]};
    case 0x28:  // READ(10)
    case 0x2A:  // WRITE(10)
    case 0x2E:  // WRITE AND VERIFY(10)
    case 0x2F:  // VERIFY(10)
    case 0x34:  // PRE-FETCH(10)
      // Unlike in the 6-byte forms, a count of 0 here stays 0 and means no blocks.
      return BlockRange{BigEndian(cdb + 2, 4), static_cast<uint32_t>(BigEndian(cdb + 7, 2))};
    case 0xA8:  // READ(12)
    case 0xAA:  // WRITE(12)
    case 0xAE:  // WRITE AND VERIFY(12)
    case 0xAF:  // VERIFY(12)
      return BlockRange{BigEndian(cdb + 2, 4), static_cast<uint32_t>(BigEndian(cdb + 6, 4))};
    case 0x88:  // READ(16)
    case 0x8A:  // WRITE(16)
    case 0x8B:  // ORWRITE(16)
    case 0x8E:  // WRITE AND VERIFY(16)
    case 0x8F:  // VERIFY(16)
    case 0x90:  // PRE-FETCH(16)
      return BlockRange{BigEndian(cdb + 2, 8), static_cast<uint32_t>(BigEndian(cdb + 10, 4))};
    default:
      return std::nullopt;
  }
}

bool RefuseRangeBeyond(const char* method, ssc::LUMIVANE_SCSI_COMMAND* command, const BlockRange& range,
                       uint64_t capacity) {
  constexpr uint8_t kAscLbaOutOfRange = 0x21;
  // On 1000 blocks, a range of 10 from block 990 passes and one of 11 is refused; an empty range
  // at block 1000 passes.
  if (!RangeBeyond(range, capacity)) return false;
  LogAlways("%s: Offset %" PRIu64 " / %u is out of %" PRIu64 " sectors!\n", method, range.first_block,
            range.blocks, capacity);
  SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscLbaOutOfRange, 0);
  return true;
}

bool RefuseWriteOnReplica(const char* method, ssc::LUMIVANE_SCSI_COMMAND* command, bool replica) {
  constexpr uint8_t kAscWriteProtected = 0x27;
  // The caller decides what counts as a replica; the command itself is not examined, so this
  // belongs only on write paths.
  if (!replica) return false;
  LogAlways("%s: A client write on an asynchronous replica is refused (DATA_PROTECT/"
            "WRITE_PROTECTED).",
            method);
  SscPort_BuildErrorSense(command, ssc::kSenseDataProtect, kAscWriteProtected, 0);
  return true;
}

bool RefuseProtectionField(const char* method, ssc::LUMIVANE_SCSI_COMMAND* command) {
  const uint8_t* cdb = command->m_Cdb;
  // Codes outside this list pass unchecked, PRE-FETCH among them although its range is decoded
  // above.
  switch (cdb[0]) {
    case 0x28:  // READ(10)
    case 0x2A:  // WRITE(10)
    case 0x2E:  // WRITE AND VERIFY(10)
    case 0x2F:  // VERIFY(10)
    case 0xA8:  // READ(12)
    case 0xAA:  // WRITE(12)
    case 0xAE:  // WRITE AND VERIFY(12)
    case 0xAF:  // VERIFY(12)
    case 0x88:  // READ(16)
    case 0x8A:  // WRITE(16)
    case 0x8B:  // ORWRITE(16)
    case 0x8E:  // WRITE AND VERIFY(16)
    case 0x8F:  // VERIFY(16)
      break;
    default:
      return false;
  }
  // The shift discards the DPO and FUA bits: 0x18 in byte 1 gives 0 and passes, 0x38 gives 1 and
  // is refused.
  const uint32_t protection = cdb[1] >> 5;
  if (protection == 0) return false;
  LogAlways("%s: Protection information %u is asked of a device that keeps none "
            "(ILLEGAL_REQUEST/INVALID_FIELD_IN_CDB).",
            method, protection);
  SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
  return true;
}

}  // namespace duplane
