// Byte layouts of the iSCSI PDUs the target reads and writes, and big-endian field access.
//
// Every PDU starts with a 48-byte basic header segment (BHS). Offsets below are from the start
// of the BHS; multi-byte fields are big-endian. Each PDU kind has its own namespace with the
// offsets its fields sit at, so the layout is written down once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace storage_service::iscsi {

inline uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t Load24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }
inline uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint64_t Load64(const uint8_t* p) { return uint64_t(Load32(p)) << 32 | Load32(p + 4); }
inline void Store16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void Store24(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 16); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v);
}
inline void Store32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}
inline void Store64(uint8_t* p, uint64_t v) { Store32(p, uint32_t(v >> 32)); Store32(p + 4, uint32_t(v)); }

// Serial number arithmetic on 32-bit sequence numbers (CmdSN, StatSN, DataSN).
inline bool SerialLess(uint32_t a, uint32_t b) { return a != b && uint32_t(b - a) < 0x80000000u; }
inline bool SerialLessOrEqual(uint32_t a, uint32_t b) { return a == b || SerialLess(a, b); }

inline constexpr size_t kBhsLength = 48;
inline constexpr size_t kDigestLength = 4;
inline constexpr uint32_t kReservedTag = 0xffffffff;  // "no task" in ITT and TTT fields

// Pads a data segment length to the 4-byte boundary the wire uses.
inline constexpr uint32_t PaddedLength(uint32_t length) { return (length + 3) & ~3u; }

namespace bhs {  // fields common to every PDU
inline constexpr size_t kOpcode = 0;             // u8: bit 6 immediate, bits 0-5 opcode
inline constexpr uint8_t kImmediateBit = 0x40;
inline constexpr uint8_t kOpcodeMask = 0x3f;
inline constexpr size_t kFlags = 1;              // u8
inline constexpr uint8_t kFinalBit = 0x80;
inline constexpr size_t kTotalAhsLength = 4;     // u8, in 4-byte words
inline constexpr size_t kDataSegmentLength = 5;  // u24
inline constexpr size_t kLun = 8;                // u64
inline constexpr size_t kInitiatorTaskTag = 16;  // u32
}  // namespace bhs

enum class Opcode : uint8_t {
  // initiator to target
  kNopOut = 0x00,
  kScsiCommand = 0x01,
  kTaskManagementRequest = 0x02,
  kLoginRequest = 0x03,
  kTextRequest = 0x04,
  kDataOut = 0x05,
  kLogoutRequest = 0x06,
  kSnackRequest = 0x10,
  // target to initiator
  kNopIn = 0x20,
  kScsiResponse = 0x21,
  kTaskManagementResponse = 0x22,
  kLoginResponse = 0x23,
  kTextResponse = 0x24,
  kDataIn = 0x25,
  kLogoutResponse = 0x26,
  kReadyToTransfer = 0x31,
  kReject = 0x3f,
};

// Fields of target PDUs that carry the session's numbering.
namespace numbering {
inline constexpr size_t kStatSn = 24;
inline constexpr size_t kExpCmdSn = 28;
inline constexpr size_t kMaxCmdSn = 32;
}  // namespace numbering

namespace scsi_command {
inline constexpr uint8_t kReadBit = 0x40;
inline constexpr uint8_t kWriteBit = 0x20;
inline constexpr uint8_t kAttributeMask = 0x07;  // 0 untagged, 1 simple, 2 ordered, 3 head of queue, 4 ACA
inline constexpr size_t kExpectedDataTransferLength = 20;  // u32
inline constexpr size_t kCmdSn = 24;                       // u32
inline constexpr size_t kExpStatSn = 28;                   // u32
inline constexpr size_t kCdb = 32;                         // 16 bytes
inline constexpr size_t kCdbLength = 16;
}  // namespace scsi_command

namespace scsi_response {
inline constexpr uint8_t kOverflowBit = 0x04;
inline constexpr uint8_t kUnderflowBit = 0x02;
inline constexpr size_t kResponse = 2;       // u8: 0 completed at target, 1 target failure
inline constexpr size_t kStatus = 3;         // u8: SCSI status
inline constexpr size_t kExpDataSn = 36;     // u32
inline constexpr size_t kResidualCount = 44;  // u32
inline constexpr size_t kSenseLengthField = 2;  // data segment: u16 sense length, then sense
inline constexpr uint8_t kCompletedAtTarget = 0x00;
}  // namespace scsi_response

namespace data_in {
inline constexpr uint8_t kOverflowBit = 0x04;
inline constexpr uint8_t kUnderflowBit = 0x02;
inline constexpr uint8_t kStatusBit = 0x01;
inline constexpr size_t kStatus = 3;             // u8, valid with the status bit
inline constexpr size_t kTargetTransferTag = 20;  // u32
inline constexpr size_t kDataSn = 36;            // u32
inline constexpr size_t kBufferOffset = 40;      // u32
inline constexpr size_t kResidualCount = 44;     // u32
}  // namespace data_in

namespace data_out {
inline constexpr size_t kTargetTransferTag = 20;  // u32
inline constexpr size_t kExpStatSn = 28;          // u32
inline constexpr size_t kDataSn = 36;             // u32
inline constexpr size_t kBufferOffset = 40;       // u32
}  // namespace data_out

namespace ready_to_transfer {
inline constexpr size_t kTargetTransferTag = 20;         // u32
inline constexpr size_t kR2tSn = 36;                     // u32
inline constexpr size_t kBufferOffset = 40;              // u32
inline constexpr size_t kDesiredDataTransferLength = 44;  // u32
}  // namespace ready_to_transfer

namespace nop {  // NOP-Out and NOP-In
inline constexpr size_t kTargetTransferTag = 20;  // u32
inline constexpr size_t kCmdSn = 24;              // u32 (NOP-Out)
inline constexpr size_t kExpStatSn = 28;          // u32 (NOP-Out)
}  // namespace nop

namespace task_management {
inline constexpr uint8_t kFunctionMask = 0x7f;  // in bhs::kFlags
inline constexpr size_t kReferencedTaskTag = 20;  // u32
inline constexpr size_t kCmdSn = 24;              // u32
inline constexpr size_t kRefCmdSn = 32;           // u32
inline constexpr size_t kResponse = 2;            // u8, in the response
}  // namespace task_management

enum class TaskManagementFunction : uint8_t {
  kAbortTask = 1,
  kAbortTaskSet = 2,
  kClearAca = 3,
  kClearTaskSet = 4,
  kLogicalUnitReset = 5,
  kTargetWarmReset = 6,
  kTargetColdReset = 7,
  kTaskReassign = 8,
};

enum class TaskManagementResponse : uint8_t {
  kFunctionComplete = 0,
  kTaskDoesNotExist = 1,
  kLunDoesNotExist = 2,
  kTaskStillAllegiant = 3,
  kReassignNotSupported = 4,
  kFunctionNotSupported = 5,
  kAuthorizationFailed = 6,
  kRejected = 255,
};

namespace login {
inline constexpr uint8_t kTransitBit = 0x80;   // in bhs::kFlags
inline constexpr uint8_t kContinueBit = 0x40;
inline constexpr uint8_t kCurrentStageMask = 0x0c;
inline constexpr uint8_t kCurrentStageShift = 2;
inline constexpr uint8_t kNextStageMask = 0x03;
inline constexpr size_t kVersionMax = 2;   // u8 (request), u8 version-max (response)
inline constexpr size_t kVersionMin = 3;   // u8 (request), u8 version-active (response)
inline constexpr size_t kIsid = 8;         // 6 bytes
inline constexpr size_t kIsidLength = 6;
inline constexpr size_t kTsih = 14;        // u16
inline constexpr size_t kConnectionId = 20;  // u16 (request)
inline constexpr size_t kCmdSn = 24;       // u32 (request)
inline constexpr size_t kExpStatSn = 28;   // u32 (request)
inline constexpr size_t kStatusClass = 36;   // u8 (response)
inline constexpr size_t kStatusDetail = 37;  // u8 (response)
inline constexpr uint8_t kStageSecurity = 0;
inline constexpr uint8_t kStageOperational = 1;
inline constexpr uint8_t kStageFullFeature = 3;
}  // namespace login

// Login status: class in the high byte, detail in the low byte.
enum class LoginStatus : uint16_t {
  kSuccess = 0x0000,
  kInitiatorError = 0x0200,
  kAuthenticationFailure = 0x0201,
  kAuthorizationFailure = 0x0202,
  kTargetNotFound = 0x0203,
  kUnsupportedVersion = 0x0205,
  kTooManyConnections = 0x0206,
  kMissingParameter = 0x0207,
  kSessionTypeNotSupported = 0x0209,
  kSessionDoesNotExist = 0x020a,
  kInvalidDuringLogin = 0x020b,
  kTargetError = 0x0300,
  kServiceUnavailable = 0x0301,
  kOutOfResources = 0x0302,
};

namespace text {  // Text Request and Text Response
inline constexpr uint8_t kContinueBit = 0x40;    // in bhs::kFlags
inline constexpr size_t kTargetTransferTag = 20;  // u32
inline constexpr size_t kCmdSn = 24;              // u32 (request)
}  // namespace text

namespace logout {
inline constexpr uint8_t kReasonMask = 0x7f;  // in bhs::kFlags (request)
inline constexpr size_t kCmdSn = 24;          // u32 (request)
inline constexpr size_t kResponse = 2;        // u8 (response)
inline constexpr size_t kTime2Wait = 40;      // u16 (response)
inline constexpr size_t kTime2Retain = 42;    // u16 (response)
inline constexpr uint8_t kReasonCloseSession = 0;
inline constexpr uint8_t kReasonCloseConnection = 1;
inline constexpr uint8_t kReasonRemoveForRecovery = 2;
inline constexpr uint8_t kResponseClosed = 0;
inline constexpr uint8_t kResponseRecoveryNotSupported = 2;
}  // namespace logout

namespace reject {
inline constexpr size_t kReason = 2;  // u8
inline constexpr uint8_t kDataDigestError = 0x02;
inline constexpr uint8_t kProtocolError = 0x04;
inline constexpr uint8_t kCommandNotSupported = 0x05;
inline constexpr uint8_t kInvalidPduField = 0x09;
}  // namespace reject

}  // namespace storage_service::iscsi
