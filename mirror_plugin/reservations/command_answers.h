// How the reservation classes read a client command and finish it: the CDB fields they look
// at, the room of its first data buffer, and the three answers (GOOD, RESERVATION CONFLICT,
// CHECK CONDITION ILLEGAL REQUEST). They touch only the given record.
#pragma once

#include <cstdint>

namespace ssc {
struct LUMIVANE_SCSI_COMMAND;
}

namespace duplane {

// ASC/ASCQ of the ILLEGAL REQUEST answers.
namespace reservation_sense {
inline constexpr uint8_t kAscParameterListLength = 0x1A;
inline constexpr uint8_t kAscInvalidFieldInCdb = 0x24;
inline constexpr uint8_t kAscInvalidFieldInParameterList = 0x26;
inline constexpr uint8_t kAscqInvalidReleaseOfReservation = 0x04;
inline constexpr uint8_t kAscInsufficientResources = 0x55;
inline constexpr uint8_t kAscqInsufficientRegistrationResources = 0x04;
}  // namespace reservation_sense

// The service action: CDB byte 1, bits 0 to 4.
uint8_t CommandServiceAction(const ssc::LUMIVANE_SCSI_COMMAND& command);

// The command's data: its first data buffer, with the bytes the command may use in `room` (the
// data transfer length, within the buffer's size; 0 and null when it has no buffer).
uint8_t* CommandData(const ssc::LUMIVANE_SCSI_COMMAND& command, uint32_t* room);

void AnswerGood(ssc::LUMIVANE_SCSI_COMMAND* command);
// SCSI status RESERVATION CONFLICT, request status error, no data.
void AnswerReservationConflict(ssc::LUMIVANE_SCSI_COMMAND* command);
// CHECK CONDITION with sense key ILLEGAL REQUEST.
void AnswerIllegalRequest(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t asc, uint8_t ascq = 0);

}  // namespace duplane
