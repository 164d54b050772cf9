#include "mirror_plugin/filters/filter_command.h"

#include "mirror_plugin/core/scsi_command_executor.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

void FillReadWriteCdb(ssc::LUMIVANE_SCSI_COMMAND* command, bool write, uint64_t lba,
                      uint32_t count) {
  uint8_t* cdb = command->m_Cdb;
  if ((lba >> 32) == 0) {
    command->CdbLength = 10;
    cdb[0] = write ? 0x2A : 0x28;
    PutBigEndian(cdb + 2, lba, 4);
    PutBigEndian(cdb + 7, count, 2);
  } else {
    command->CdbLength = 16;
    cdb[0] = write ? 0x8A : 0x88;
    PutBigEndian(cdb + 2, lba, 8);
    PutBigEndian(cdb + 10, count, 4);
  }
}

}  // namespace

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

void InitClientsOwnCommand(ssc::LUMIVANE_SCSI_COMMAND* own, const ssc::LUMIVANE_SCSI_COMMAND& client,
                           bool write, uint64_t lba, uint32_t count, void* data, uint32_t length,
                           uint8_t* sense) {
  InitFilterCommand(own, 0, write ? ssc::kDataOut : ssc::kDataIn, data, length, sense,
                    ssc::kFixedSenseLength);
  own->m_SessionInfo = client.m_SessionInfo;
  own->m_Lun = client.m_Lun;
  own->m_LunAddress = client.m_LunAddress;
  FillReadWriteCdb(own, write, lba, count);
}

bool RunClientsOwnCommand(SscScsiCommandExecutorEx* executor, ssc::LUMIVANE_SCSI_COMMAND* own,
                          ssc::LUMIVANE_SCSI_COMMAND* client, const char* who, uint32_t length) {
  const uint8_t opcode = own->m_Cdb[0];
  const char* what = own->m_DirectionFlags == ssc::kDataOut ? "WRITE" : "READ";
  if (!executor->execScsiCommand(own)) {
    LogAlways("%s: %s (0x%X) failed!", who, what, opcode);
    // Nothing was read or written: the client must not hear GOOD.
    SscPort_BuildErrorSense(client, ssc::kSenseNotReady, 0, 0);
    return false;
  }
  if (own->m_ScsiStatus != ssc::kScsiGood && own->m_ScsiStatus != ssc::kScsiCheckCondition) {
    LogAlways("%s: %s (0x%X) returned SCSI status 0x%X!", who, what, opcode, own->m_ScsiStatus);
    // A RESERVATION CONFLICT or BUSY of the device's own command is the client's answer: it
    // comes from the client's session, which the command carries.
    client->m_ScsiStatus = own->m_ScsiStatus;
    client->m_RequestStatus = own->m_RequestStatus;
    client->m_DataTransferLength = 0;
    return false;
  }
  if (EndedWithSense(*own)) {
    LogAlways("%s: %s (0x%X) returned CHECK CONDITION (%x/%x/%x)!", who, what, opcode,
              SenseKeyOf(*own), AscOf(*own), AscqOf(*own));
    SscScsi_CopySenseData(client, own->m_SenseInfoBuffer, own->m_SenseInfoBufferLength);
    return false;
  }
  if (own->m_DataTransferLength != length) {
    LogAlways("%s: %s (0x%X) response too short (%u)!", who, what, opcode,
              own->m_DataTransferLength);
    SscPort_BuildErrorSense(client, ssc::kSenseMediumError, 0, 0);
    return false;
  }
  return true;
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
