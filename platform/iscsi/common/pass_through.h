// The SCSI pass-through request that both initiator stand-ins carry: the direct pass-through
// header in its 64-bit layout (56 bytes) followed at once by an 18-byte fixed-format sense
// buffer, 74 bytes in all. Callers may embed it at the start of a larger record of their own.
//
// The caller owns the request and its data buffer; an initiator borrows both from submission
// until it reports completion, writes the SCSI status, the sense bytes and the transferred
// length into the request, and moves data directly into or out of the caller's buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace initiator {

// Values of DataIn.
inline constexpr uint8_t kDataOut = 0;
inline constexpr uint8_t kDataIn = 1;
inline constexpr uint8_t kNoData = 2;

inline constexpr uint16_t kPassThroughHeaderLength = 56;
inline constexpr uint8_t kPassThroughSenseLength = 18;
inline constexpr size_t kPassThroughRequestSize = 74;
inline constexpr size_t kMaxCdbLength = 16;

#pragma pack(push, 1)

struct ScsiPassThroughRequest {
  uint16_t Length;              // 0: 56, the header's size
  uint8_t ScsiStatus;           // 2: SCSI status byte, written at completion
  uint8_t PathId;               // 3
  uint8_t TargetId;             // 4
  uint8_t Lun;                  // 5
  uint8_t CdbLength;            // 6: 1 to 16
  uint8_t SenseInfoLength;      // 7: room for sense bytes at SenseInfoOffset
  uint8_t DataIn;               // 8: kDataOut, kDataIn or kNoData
  uint8_t Padding9[3];          // 9
  uint32_t DataTransferLength;  // 12: bytes of DataBuffer; at completion the bytes moved
  uint32_t TimeOutValue;        // 16: seconds
  uint8_t Padding20[4];         // 20
  void* DataBuffer;             // 24: the caller's data
  uint32_t SenseInfoOffset;     // 32: from the start of the request; 56
  uint8_t Cdb[kMaxCdbLength];   // 36
  uint8_t Padding52[4];         // 52
  uint8_t SenseInfo[kPassThroughSenseLength];  // 56: fixed-format sense
};

#pragma pack(pop)

static_assert(sizeof(ScsiPassThroughRequest) == kPassThroughRequestSize);
static_assert(offsetof(ScsiPassThroughRequest, ScsiStatus) == 2);
static_assert(offsetof(ScsiPassThroughRequest, Lun) == 5);
static_assert(offsetof(ScsiPassThroughRequest, CdbLength) == 6);
static_assert(offsetof(ScsiPassThroughRequest, SenseInfoLength) == 7);
static_assert(offsetof(ScsiPassThroughRequest, DataIn) == 8);
static_assert(offsetof(ScsiPassThroughRequest, DataTransferLength) == 12);
static_assert(offsetof(ScsiPassThroughRequest, TimeOutValue) == 16);
static_assert(offsetof(ScsiPassThroughRequest, DataBuffer) == 24);
static_assert(offsetof(ScsiPassThroughRequest, SenseInfoOffset) == 32);
static_assert(offsetof(ScsiPassThroughRequest, Cdb) == 36);
static_assert(offsetof(ScsiPassThroughRequest, SenseInfo) == kPassThroughHeaderLength);

// A request with its header and sense fields set as every sender sets them (Length 56,
// SenseInfoOffset 56, SenseInfoLength 18) and everything else zero.
inline ScsiPassThroughRequest EmptyPassThroughRequest() {
  ScsiPassThroughRequest request{};
  request.Length = kPassThroughHeaderLength;
  request.SenseInfoOffset = kPassThroughHeaderLength;
  request.SenseInfoLength = kPassThroughSenseLength;
  return request;
}

}  // namespace initiator
