// Finishing a LUMIVANE_SCSI_COMMAND: the status bytes, the fixed-format sense data and the
// transfer length that every executor of commands writes the same way. Pure functions on the
// record; call them from the thread that completes the command.
#pragma once

#include <cstdint>
#include <span>

#include "platform/storage_service/plugin_api/scsi_command.h"

namespace ssc {

// A sense key with its additional sense code and qualifier.
struct SenseCode {
  uint8_t key;
  uint8_t asc;
  uint8_t ascq;
  bool operator==(const SenseCode&) const = default;
};

// Sense keys.
inline constexpr uint8_t kSenseNoSense = 0x0;
inline constexpr uint8_t kSenseRecoveredError = 0x1;
inline constexpr uint8_t kSenseNotReady = 0x2;
inline constexpr uint8_t kSenseMediumError = 0x3;
inline constexpr uint8_t kSenseHardwareError = 0x4;
inline constexpr uint8_t kSenseIllegalRequest = 0x5;
inline constexpr uint8_t kSenseUnitAttention = 0x6;
inline constexpr uint8_t kSenseDataProtect = 0x7;
inline constexpr uint8_t kSenseAbortedCommand = 0xB;
inline constexpr uint8_t kSenseMiscompare = 0xE;

inline constexpr SenseCode kSenseInvalidOpcode{kSenseIllegalRequest, 0x20, 0x00};
inline constexpr SenseCode kSenseInvalidFieldInCdb{kSenseIllegalRequest, 0x24, 0x00};
inline constexpr SenseCode kSenseLbaOutOfRange{kSenseIllegalRequest, 0x21, 0x00};
inline constexpr SenseCode kSenseInvalidFieldInParameterList{kSenseIllegalRequest, 0x26, 0x00};
inline constexpr SenseCode kSenseParameterListLengthError{kSenseIllegalRequest, 0x1A, 0x00};
inline constexpr SenseCode kSenseSavingParametersNotSupported{kSenseIllegalRequest, 0x39, 0x00};
inline constexpr SenseCode kSenseInvalidFieldInInformationUnit{kSenseIllegalRequest, 0x0E, 0x03};
inline constexpr SenseCode kSenseWriteProtected{kSenseDataProtect, 0x27, 0x00};
inline constexpr SenseCode kSenseMiscompareDuringVerify{kSenseMiscompare, 0x1D, 0x00};
inline constexpr SenseCode kSenseUnrecoveredReadError{kSenseMediumError, 0x11, 0x00};
inline constexpr SenseCode kSenseWriteError{kSenseMediumError, 0x0C, 0x00};
inline constexpr SenseCode kSenseSpaceAllocationFailed{kSenseDataProtect, 0x27, 0x07};
inline constexpr SenseCode kSenseInternalTargetFailure{kSenseHardwareError, 0x44, 0x00};
inline constexpr SenseCode kSenseLogicalUnitNotReady{kSenseNotReady, 0x04, 0x00};

// Where a CHECK CONDITION points in the CDB (sense-key specific field), when it does.
struct FieldPointer {
  uint16_t byte;
  int8_t bit = -1;  // -1: the whole byte
};

// Writes fixed-format sense data (response code 0x70, or 0xF0 with the INFORMATION field when
// `information` is given) into `buffer`, at most its size and at most kFixedSenseLength bytes.
// Returns the bytes written.
uint32_t WriteFixedSense(std::span<uint8_t> buffer, SenseCode code,
                         const uint64_t* information = nullptr,
                         const FieldPointer* cdb_field = nullptr);

// The command succeeded: GOOD, request status kRequestSuccess, no sense, and
// m_DataTransferLength = `transferred`.
void CompleteGood(LUMIVANE_SCSI_COMMAND& command, uint32_t transferred);

// The command failed with sense: CHECK CONDITION, the sense in m_SenseInfoBuffer (its length in
// m_SenseInfoBufferLength), request status kRequestErrorWithSense (kRequestSuccessWithSense for
// the keys NO SENSE and RECOVERED ERROR, which keep the transfer length), m_DataTransferLength 0.
void CompleteWithSense(LUMIVANE_SCSI_COMMAND& command, SenseCode code,
                       const uint64_t* information = nullptr,
                       const FieldPointer* cdb_field = nullptr);

// The sense key, ASC and ASCQ of the command's sense data (fixed or descriptor format); all 0
// when it has none.
SenseCode ReadSenseCode(const LUMIVANE_SCSI_COMMAND& command);

}  // namespace ssc
