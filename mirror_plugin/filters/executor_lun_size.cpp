// The executor's generic device size: what the filters and token operations ask of any device.
#include "mirror_plugin/core/scsi_command_executor.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/service_log.h"

namespace duplane {
namespace {

constexpr uint32_t kInquiryLength = 104;
constexpr uint32_t kInquiryMinimum = 36;

}  // namespace

bool SscScsiCommandExecutorEx::getDeviceLunSize(uint64_t* capacity, uint32_t* block_size) {
  uint8_t data[kInquiryLength] = {};
  uint8_t sense[ssc::kFixedSenseLength] = {};
  // The INQUIRY only proves that the device answers.
  ssc::LUMIVANE_SCSI_COMMAND command;
  InitFilterCommand(&command, 6, ssc::kDataIn, data, kInquiryLength, sense, sizeof sense);
  command.m_Cdb[0] = 0x12;
  command.m_Cdb[4] = kInquiryLength;
  if (!execScsiCommand(&command)) {
    LogAlways("Inquiry failed. The device is not allowed.");
    return false;
  }
  if (command.m_DataTransferLength < kInquiryMinimum) {
    LogAlways("Inquiry too short (%u). The device is not allowed.", command.m_DataTransferLength);
    return false;
  }
  InitFilterCommand(&command, 10, ssc::kDataIn, data, 8, sense, sizeof sense);
  command.m_Cdb[0] = 0x25;  // READ CAPACITY(10)
  if (!execScsiCommand(&command)) {
    LogAlways("ReadCapacity failed. The device is not allowed.");
    return false;
  }
  if (command.m_DataTransferLength < 8) {
    LogAlways("Capacity data too short (%u).", command.m_DataTransferLength);
    return false;
  }
  const uint32_t last = static_cast<uint32_t>(BigEndian(data, 4));
  if (last != 0xFFFFFFFFu) {
    *capacity = uint64_t{last} + 1;
    *block_size = static_cast<uint32_t>(BigEndian(data + 4, 4));
    return true;
  }
  LogInfo("Big device. Sending SCSIOP_READ_CAPACITY16...");
  InitFilterCommand(&command, 16, ssc::kDataIn, data, 12, sense, sizeof sense);
  command.m_Cdb[0] = 0x9E;
  command.m_Cdb[1] = 0x10;  // service action READ CAPACITY(16)
  PutBigEndian(command.m_Cdb + 10, 12, 4);
  if (!execScsiCommand(&command)) {
    LogAlways("ReadCapacity16 failed. The device is not allowed.");
    return false;
  }
  if (command.m_DataTransferLength < 12) {
    LogAlways("Capacity16 data too short (%u). The device is not allowed.",
              command.m_DataTransferLength);
    return false;
  }
  *capacity = BigEndian(data, 8) + 1;
  *block_size = static_cast<uint32_t>(BigEndian(data + 8, 4));
  return true;
}

}  // namespace duplane
