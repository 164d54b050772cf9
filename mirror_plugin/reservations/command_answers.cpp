/*
 * Reads the service action and data buffer out of a SCSI command and writes the outcome back into
 * that same command, keeping no state between calls.
 */
#include "mirror_plugin/reservations/command_answers.h"

#include <algorithm>

#include "mirror_plugin/runtime/scsi_sense.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {

uint8_t CommandServiceAction(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  // The mask drops the top three bits: 0xE1 gives 1.
  return command.m_Cdb[1] & 0x1F;
}

// Only the first buffer is offered, so a transfer length of 24 with an 8-byte buffer gives a room
// of 8. A null return leaves room at 0.
uint8_t* CommandData(const ssc::LUMIVANE_SCSI_COMMAND& command, uint32_t* room) {
  *room = 0;
  if (command.m_DataBuffers.Count == 0 || command.m_DataBuffers.Buffers == nullptr) {
    return nullptr;
  }
  const ssc::BufferDescriptor& buffer = command.m_DataBuffers.Buffers[0];
  if (buffer.Ptr == nullptr) return nullptr;
  *room = std::min(ssc::TransferLength(command), ssc::SizeOf(buffer));
  return static_cast<uint8_t*>(buffer.Ptr);
}

// Leaves m_DataTransferLength as it stands, unlike the conflict answer, which zeroes it.
void AnswerGood(ssc::LUMIVANE_SCSI_COMMAND* command) {
  command->m_ScsiStatus = ssc::kScsiGood;
  command->m_RequestStatus = ssc::kRequestSuccess;
}

void AnswerReservationConflict(ssc::LUMIVANE_SCSI_COMMAND* command) {
  command->m_ScsiStatus = ssc::kScsiReservationConflict;
  command->m_RequestStatus = ssc::kRequestError;
  command->m_DataTransferLength = 0;
}

void AnswerIllegalRequest(ssc::LUMIVANE_SCSI_COMMAND* command, uint8_t asc, uint8_t ascq) {
  SscScsi_SetSenseData(command, ssc::kSenseIllegalRequest, asc, ascq);
}

}  // namespace duplane
