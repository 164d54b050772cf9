#include "mirror_plugin/filters/filter_command.h"

namespace duplane {

void InitFilterCommand(ssc::LUMIVANE_SCSI_COMMAND* record, uint8_t cdb_length,
                       uint32_t direction, void* data, uint32_t length, uint8_t* sense,
                       uint8_t sense_length) {
  *record = ssc::LUMIVANE_SCSI_COMMAND{};
  ssc::LUMIVANE_SCSI_COMMAND& command = *record;
  command.m_Length = ssc::kScsiCommandLength;
  command.m_OwnRecord = 1;
  command.CdbLength = cdb_length;
  command.m_DirectionFlags = direction;
  command.m_DataTransferLength = length;
  if (data != nullptr && length != 0) {
    command.m_InlineBuffer = {length, 0, data};
    command.m_DataBuffers.Count = 1;
    command.m_DataBuffers.Buffers = &command.m_InlineBuffer;
  }
  command.m_SenseInfoBuffer = sense;
  command.m_SenseInfoBufferLength = sense_length;
}

bool EndedWithSense(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  return command.m_ScsiStatus == ssc::kScsiCheckCondition && command.m_SenseInfoBuffer != nullptr &&
         command.m_SenseInfoBufferLength >= 8;
}

uint8_t SenseKeyOf(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  return EndedWithSense(command) ? command.m_SenseInfoBuffer[2] & 0x0F : 0;
}

uint8_t AscOf(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  return EndedWithSense(command) && command.m_SenseInfoBufferLength > 12
             ? command.m_SenseInfoBuffer[12]
             : 0;
}

uint8_t AscqOf(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  return EndedWithSense(command) && command.m_SenseInfoBufferLength > 13
             ? command.m_SenseInfoBuffer[13]
             : 0;
}

void SetGood(ssc::LUMIVANE_SCSI_COMMAND* command) {
  command->m_RequestStatus = ssc::kRequestSuccess;
  command->m_ScsiStatus = ssc::kScsiGood;
}

}  // namespace duplane
