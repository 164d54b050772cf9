// CInternalScsiCommand: a SCSI command that the plug-in builds itself (to run a partner's
// forwarded copy-offload request through its filters), with its own data buffer and sense area.
// It lives inside its owner (an asynchronous task) and is released with it; one thread at a time.
//
// A partner sends such a command serialised, little-endian (the header maps onto the record
// field by field; offsets within the header):
//   0 u16 m_Length   4..7 record bytes 4-7   8 request status   9 SCSI status   10 CDB length
//   11 sense length (replaced by 18)   12 u32 record field 12   16 u32 m_DataTransferLength
//   20 u32 record field 60   24 u32 record field 64   28 16 bytes CDB
// A command carrying data out follows the header with a u32 data length (44) and the data (48).
#pragma once

#include <cstddef>
#include <cstdint>

#include "mirror_plugin/runtime/data_buffer.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {

// A client command as partners carry it (inside the populate-token and reservation requests):
// its length, bytes 4-11 of the record, the direction, the transfer length, the words at 60 and
// 64 and the CDB, then the data's length and the data.
namespace serialized_command {
inline constexpr size_t kLength = 0, kBytes4To11 = 4, kDirection = 12, kTransferLength = 16,
                        kWord60 = 20, kWord64 = 24, kCdb = 28;
}  // namespace serialized_command
inline constexpr size_t kSerializedCommandHeaderSize = 44;
inline constexpr size_t kSerializedDataLengthOffset = 44;
inline constexpr size_t kSerializedDataOffset = 48;
inline constexpr uint8_t kMaxCdbLength = 16;

class CInternalScsiCommand {
 public:
  // A zeroed record with m_Length 132 and byte 4 = 1.
  CInternalScsiCommand();
  // ReleaseDataBuffers, then the buffer is freed.
  ~CInternalScsiCommand();
  CInternalScsiCommand(const CInternalScsiCommand&) = delete;
  CInternalScsiCommand& operator=(const CInternalScsiCommand&) = delete;

  // Copies a partner's serialised header (`size` bytes available at `header`) into the record,
  // points the sense buffer at the command's own area and sets its length to 18. False, with the
  // record unchanged, when fewer than 44 bytes are given or the CDB length is above 16.
  bool LoadSerialized(const uint8_t* header, size_t size);

  // Allocates the command's buffer for `length` bytes (aligned to 4096, 512 or 16 bytes by the
  // length) and makes it the record's single data buffer. False without memory.
  bool AttachDataBuffer(uint32_t length);

  // Only when the record's buffer list is the inline descriptor: frees the command's buffer
  // when the descriptor says it is the command's own, then clears the descriptor and the list.
  void ReleaseDataBuffers();

  // Sets the sense buffer to the command's own area, with length 18.
  void UseOwnSenseArea();

  ssc::LUMIVANE_SCSI_COMMAND& record() { return record_; }
  const ssc::LUMIVANE_SCSI_COMMAND& record() const { return record_; }
  DataBuffer& buffer() { return buffer_; }
  const uint8_t* sense() const { return sense_; }

 private:
  ssc::LUMIVANE_SCSI_COMMAND record_;
  DataBuffer buffer_;
  uint8_t sense_[ssc::kFixedSenseLength];
};

// The alignment mask for a data buffer of `length` bytes: 4095 for multiples of 4096, 511 for
// multiples of 512, else 7.
uint32_t DataAlignmentMask(uint32_t length);

}  // namespace duplane
