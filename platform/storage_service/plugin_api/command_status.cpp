/*
 * Records a command's outcome in its status, sense and length fields, and reads a sense code back
 * out of them. CompleteWithSense has WriteFixedSense fill the command's own sense buffer, then
 * picks the request status from the sense key. CompleteGood leaves the sense bytes alone and
 * zeroes their length, which is what ReadSenseCode goes by.
 */
#include "platform/storage_service/plugin_api/command_status.h"

#include <algorithm>
#include <cstring>

namespace ssc {

uint32_t WriteFixedSense(std::span<uint8_t> buffer, SenseCode code, const uint64_t* information,
                         const FieldPointer* cdb_field) {
  uint8_t sense[kFixedSenseLength] = {};
  sense[0] = information != nullptr ? 0xF0 : 0x70;
  sense[2] = code.key & 0x0F;
  if (information != nullptr) {
    // The fixed format carries the low 32 bits, big-endian, in bytes 3 to 6.
    const uint32_t info = static_cast<uint32_t>(*information);
    sense[3] = uint8_t(info >> 24);
    sense[4] = uint8_t(info >> 16);
    sense[5] = uint8_t(info >> 8);
    sense[6] = uint8_t(info);
  }
  // Counts the bytes after byte 7 of the full record, even when a small buffer cuts the copy below
  // short.
  sense[7] = kFixedSenseLength - 8;  // additional sense length
  sense[12] = code.asc;
  sense[13] = code.ascq;
  if (cdb_field != nullptr) {
    // SKSV, C/D = 1 (the CDB), BPV and the bit when one bit is meant.
    sense[15] = 0x80 | 0x40;
    // Bit 3 makes byte 15 0xCB; a whole byte (-1) leaves it 0xC0.
    if (cdb_field->bit >= 0) sense[15] |= 0x08 | uint8_t(cdb_field->bit & 0x7);
    sense[16] = uint8_t(cdb_field->byte >> 8);
    sense[17] = uint8_t(cdb_field->byte);
  }
  const size_t n = std::min<size_t>(buffer.size(), sizeof sense);
  std::memcpy(buffer.data(), sense, n);
  return static_cast<uint32_t>(n);
}

void CompleteGood(LUMIVANE_SCSI_COMMAND& command, uint32_t transferred) {
  command.m_ScsiStatus = kScsiGood;
  command.m_RequestStatus = kRequestSuccess;
  command.m_SenseInfoBufferLength = 0;
  command.m_DataTransferLength = transferred;
}

void CompleteWithSense(LUMIVANE_SCSI_COMMAND& command, SenseCode code,
                       const uint64_t* information, const FieldPointer* cdb_field) {
  uint32_t written = 0;
  if (command.m_SenseInfoBuffer != nullptr) {
    // The length field holds the buffer's capacity until here and the bytes written afterwards, so
    // completing the same record again finds only that length as room.
    written = WriteFixedSense({command.m_SenseInfoBuffer, command.m_SenseInfoBufferLength}, code,
                              information, cdb_field);
  }
  command.m_SenseInfoBufferLength = static_cast<uint8_t>(written);
  command.m_ScsiStatus = kScsiCheckCondition;
  if (code.key == kSenseNoSense || code.key == kSenseRecoveredError) {
    command.m_RequestStatus = kRequestSuccessWithSense;
  } else {
    command.m_RequestStatus = kRequestErrorWithSense;
    command.m_DataTransferLength = 0;
  }
}

SenseCode ReadSenseCode(const LUMIVANE_SCSI_COMMAND& command) {
  const uint8_t* sense = command.m_SenseInfoBuffer;
  const uint8_t length = command.m_SenseInfoBufferLength;
  if (sense == nullptr || length < 4) return {0, 0, 0};
  const uint8_t response = sense[0] & 0x7F;
  if (response == 0x72 || response == 0x73) return {uint8_t(sense[1] & 0x0F), sense[2], sense[3]};
  // Fixed data this short lacks byte 13, so the key stands alone: 8 bytes with 5 in byte 2 give
  // {5, 0, 0}.
  if (length < 14) return {uint8_t(sense[2] & 0x0F), 0, 0};
  return {uint8_t(sense[2] & 0x0F), sense[12], sense[13]};
}

}  // namespace ssc
