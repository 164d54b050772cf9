/*
 * Fills a SCSI command record from a partner's little-endian header and gives it sense and data
 * areas held by the same object. The record points back into its own object, so the object must
 * stay at one address while the record is in use. Attaching data routes the buffer list through
 * the inline descriptor, and releasing looks for that same address before it touches anything.
 */
#include "mirror_plugin/runtime/internal_scsi_command.h"

#include <cstring>

namespace duplane {
namespace {

uint16_t Read16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
uint32_t Read32(const uint8_t* at) {
  // Each byte is widened before its shift, so a top byte of 0x80 or more never shifts into a sign
  // bit.
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}
void Write32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

// The larger size is tested first because multiples of 4096 are also multiples of 512: 8192 gives
// 4095, 1536 gives 511, 100 gives 7, and 0 gives 4095.
uint32_t DataAlignmentMask(uint32_t length) {
  if (length % 4096 == 0) return 4095;
  if (length % 512 == 0) return 511;
  return 7;
}

CInternalScsiCommand::CInternalScsiCommand() {
  std::memset(&record_, 0, sizeof record_);
  std::memset(sense_, 0, sizeof sense_);
  record_.m_Length = ssc::kScsiCommandLength;
  record_.m_OwnRecord = 1;
}

CInternalScsiCommand::~CInternalScsiCommand() {
  ReleaseDataBuffers();
  buffer_.Free();
}

bool CInternalScsiCommand::LoadSerialized(const uint8_t* header, size_t size) {
  // Both checks come before the first write, so a refused header leaves the record as it was.
  if (header == nullptr || size < kSerializedCommandHeaderSize) return false;
  // A partner's CDB length decides how much of the CDB the filters read: never past its 16 bytes.
  if (header[serialized_command::kBytes4To11 + 6] > kMaxCdbLength) return false;
  namespace at = serialized_command;
  auto* bytes = reinterpret_cast<uint8_t*>(&record_);
  record_.m_Length = Read16(header + at::kLength);
  std::memcpy(bytes + 4, header + at::kBytes4To11, 4);
  record_.m_RequestStatus = header[at::kBytes4To11 + 4];
  record_.m_ScsiStatus = header[at::kBytes4To11 + 5];
  record_.CdbLength = header[at::kBytes4To11 + 6];
  Write32(bytes + 12, Read32(header + at::kDirection));
  record_.m_DataTransferLength = Read32(header + at::kTransferLength);
  Write32(bytes + 60, Read32(header + at::kWord60));
  Write32(bytes + 64, Read32(header + at::kWord64));
  std::memcpy(record_.m_Cdb, header + at::kCdb, sizeof record_.m_Cdb);
  UseOwnSenseArea();
  return true;
}

void CInternalScsiCommand::UseOwnSenseArea() {
  record_.m_SenseInfoBuffer = sense_;
  record_.m_SenseInfoBufferLength = ssc::kFixedSenseLength;
}

bool CInternalScsiCommand::AttachDataBuffer(uint32_t length) {
  if (!buffer_.Allocate(length, DataAlignmentMask(length))) return false;
  record_.m_InlineBuffer.Size = length;
  record_.m_InlineBuffer.Ptr = buffer_.used();
  record_.m_InlineBuffer.Flags |= ssc::kBufferOwnedByPlugin;
  record_.m_DataBuffers.Count = 1;
  record_.m_DataBuffers.Buffers = &record_.m_InlineBuffer;
  return true;
}

void CInternalScsiCommand::ReleaseDataBuffers() {
  if (record_.m_DataBuffers.Buffers != &record_.m_InlineBuffer) return;
  // The flag is read before the descriptor is zeroed, since clearing it first would lose who owns
  // the memory.
  if ((record_.m_InlineBuffer.Flags & ssc::kBufferOwnedByPlugin) != 0) buffer_.Free();
  std::memset(&record_.m_InlineBuffer, 0, sizeof record_.m_InlineBuffer);
  record_.m_DataBuffers.Count = 0;
  record_.m_DataBuffers.Buffers = nullptr;
}

}  // namespace duplane
