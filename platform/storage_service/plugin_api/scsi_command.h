// LUMIVANE_SCSI_COMMAND: the storage service's record of one SCSI command, the unit that every
// device plug-in executes. The layout is fixed (little-endian, packed, 132 bytes) because the
// record crosses module boundaries and is copied between mirror nodes field by field.
//
// Ownership: the issuer of a command (the service, or a plug-in for a command of its own) owns
// the record and its sense buffer from dispatch to completion. Data buffers either belong to the
// issuer (m_DataBuffers set before dispatch) or are allocated by the executing plug-in in
// SscPort_Prepare and released in SscPort_CommandCompleted. The executing plug-in completes the
// command exactly once by calling m_CompletionRoutine(m_CompletionContext), on a thread of its
// choosing, after it has written the status, the sense data and the transfer length.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ssc {

using CompletionRoutine = void (*)(void* context);

#pragma pack(push, 1)

// One data buffer of a command. Packed like the record: the record keeps one at offset 84,
// which is no multiple of a pointer's alignment, and m_DataBuffers.Buffers often points at it,
// so every read and write through a descriptor pointer must be one that any address allows.
struct BufferDescriptor {
  uint32_t Size;
  uint32_t Flags;  // kBufferOwnedByPlugin: allocated by the executing plug-in
  void* Ptr;
};
static_assert(sizeof(BufferDescriptor) == 16);
static_assert(alignof(BufferDescriptor) == 1);
static_assert(offsetof(BufferDescriptor, Flags) == 4);
static_assert(offsetof(BufferDescriptor, Ptr) == 8);

inline constexpr uint32_t kBufferOwnedByPlugin = 0x1;

// m_DispatchFlags: SscPort_Dispatch is called on the thread that reads the connection the
// command came on, which reads nothing more until the call returns. Set only for a module that
// said it takes commands so (kDispatchOnReaderRequest); see SscPort_Dispatch.
inline constexpr uint8_t kDispatchOnReader = 0x1;

struct DataBufferList {
  uint32_t Count;     // number of descriptors Buffers points to
  uint32_t Reserved;  // 0
  BufferDescriptor* Buffers;
};

struct LUMIVANE_SCSI_COMMAND {
  uint16_t m_Length;           // 0: size of the record, at least 132
  uint8_t m_Function;          // 2: kFunctionExecute or a reset function
  uint8_t m_ResetDone;         // 3: set to 1 by the plug-in when it has carried out a reset
  uint8_t m_OwnRecord;         // 4: 1 in records a plug-in builds for its own commands
  uint8_t m_DispatchFlags;     // 5: kDispatchOnReader, set by the issuer for SscPort_Dispatch
  uint8_t m_Reserved6;         // 6
  uint8_t m_Lun;               // 7: the logical unit's number (low byte)
  uint8_t m_RequestStatus;     // 8: kRequestPending until completion, then kRequest*
  uint8_t m_ScsiStatus;        // 9: SCSI status byte
  uint8_t CdbLength;           // 10: 6, 10, 12 or 16
  uint8_t m_SenseInfoBufferLength;  // 11: capacity of the sense buffer in, sense length out
  uint32_t m_DirectionFlags;   // 12: kDataIn, kDataOut or 0
  // 16: bytes to transfer on entry (the size of the data buffers). On completion: the bytes
  // the command moves by its own CDB. A data-in command never fills more than its buffers
  // hold, so a value above the buffers' size reports an initiator buffer that was too short.
  uint32_t m_DataTransferLength;
  DataBufferList m_DataBuffers;  // 20: Count, 24: reserved, 28: Buffers
  uint8_t* m_SenseInfoBuffer;  // 36: fixed-format sense data
  uint64_t m_LunAddress;       // 44: the logical unit as the initiator addressed it
  const void* m_SessionInfo;   // 52: the issuing session (session_info.h), null when internal
  uint32_t m_TaskAttribute;    // 60: SIMPLE, ORDERED, HEAD OF QUEUE, ACA (kTask*)
  uint32_t m_TaskTag;          // 64: the issuer's tag of the task
  uint8_t m_Cdb[16];           // 68
  BufferDescriptor m_InlineBuffer;  // 84: a descriptor kept inside the record
  void* m_RawAllocation;       // 100: executing plug-in's private: its buffer's heap block
  CompletionRoutine m_CompletionRoutine;  // 108: stored by SscPort_Dispatch
  void* m_CompletionContext;   // 116: stored by SscPort_Dispatch
  void* m_RequestTask;         // 124: executing plug-in's private: its request object
};

#pragma pack(pop)

static_assert(sizeof(LUMIVANE_SCSI_COMMAND) == 132);

// The record's and a descriptor's 4-byte counts by value. A record may lie at any address (it is
// copied into byte buffers), and std::min and std::max take references, which to a packed field
// may be misaligned: such comparisons read the count through these.
inline uint32_t TransferLength(const LUMIVANE_SCSI_COMMAND& command) { return command.m_DataTransferLength; }
inline uint32_t SizeOf(const BufferDescriptor& buffer) { return buffer.Size; }
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_Function) == 2);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_ResetDone) == 3);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_OwnRecord) == 4);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_Lun) == 7);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_RequestStatus) == 8);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_ScsiStatus) == 9);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, CdbLength) == 10);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_SenseInfoBufferLength) == 11);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_DirectionFlags) == 12);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_DataTransferLength) == 16);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_DataBuffers) == 20);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_DataBuffers.Buffers) == 28);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_SenseInfoBuffer) == 36);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_LunAddress) == 44);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_SessionInfo) == 52);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_TaskAttribute) == 60);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_TaskTag) == 64);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_Cdb) == 68);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_InlineBuffer) == 84);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_RawAllocation) == 100);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_CompletionRoutine) == 108);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_CompletionContext) == 116);
static_assert(offsetof(LUMIVANE_SCSI_COMMAND, m_RequestTask) == 124);

inline constexpr uint16_t kScsiCommandLength = sizeof(LUMIVANE_SCSI_COMMAND);

// m_Function.
inline constexpr uint8_t kFunctionExecute = 0;
inline constexpr uint8_t kFunctionLogicalUnitReset = 2;
inline constexpr uint8_t kFunctionTargetReset = 3;

// m_RequestStatus.
inline constexpr uint8_t kRequestPending = 0x00;
inline constexpr uint8_t kRequestSuccess = 0x01;
inline constexpr uint8_t kRequestError = 0x04;
inline constexpr uint8_t kRequestBusy = 0x05;
inline constexpr uint8_t kRequestSuccessWithSense = 0x81;  // sense key 0 or 1
inline constexpr uint8_t kRequestErrorWithSense = 0x84;

// m_DirectionFlags.
inline constexpr uint32_t kDataIn = 0x40;
inline constexpr uint32_t kDataOut = 0x80;

// m_TaskAttribute.
inline constexpr uint32_t kTaskSimple = 0;
inline constexpr uint32_t kTaskOrdered = 1;
inline constexpr uint32_t kTaskHeadOfQueue = 2;
inline constexpr uint32_t kTaskAca = 3;

// SCSI status bytes.
inline constexpr uint8_t kScsiGood = 0x00;
inline constexpr uint8_t kScsiCheckCondition = 0x02;
inline constexpr uint8_t kScsiConditionMet = 0x04;
inline constexpr uint8_t kScsiBusy = 0x08;
inline constexpr uint8_t kScsiReservationConflict = 0x18;
inline constexpr uint8_t kScsiTaskSetFull = 0x28;
inline constexpr uint8_t kScsiTaskAborted = 0x40;

// Length of the fixed-format sense data that the service's records carry.
inline constexpr uint8_t kFixedSenseLength = 18;

}  // namespace ssc
