// MAINTENANCE IN of a client: REPORT SUPPORTED OPERATION CODES answered from the commands the
// mirrored device carries out, its filters' (COMPARE AND WRITE, REPORT TARGET PORT GROUPS, the
// third-party copy commands) and its reservation engine's among them, so that initiators see
// what a path to the mirror takes, whatever the storage below it takes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "mirror_plugin/commands/client_command_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/supported_opcodes.h"

namespace duplane {
namespace {

constexpr uint8_t kReadWriteFlags = 0x18;  // DPO, FUA; no protection information
constexpr uint8_t kVerifyFlags = 0x16;     // DPO, BYTCHK
constexpr uint16_t kReportTargetPortGroups = 0x0A;

// A third-party copy CDB whose one field is the length in bytes 10-13.
std::vector<uint8_t> ThirdPartyCopyUsage(uint8_t opcode) {
  return {opcode, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
}

// The operation codes of the device's dispatch and of its filters, with the CDB bits each
// evaluates.
const std::vector<ssc::SupportedCommand>& MirroredCommands() {
  using ssc::BlockUsage10;
  using ssc::BlockUsage12;
  using ssc::BlockUsage16;
  static const std::vector<ssc::SupportedCommand> commands = ssc::WithReservationCommands({
      {0x00, std::nullopt, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  // TEST UNIT READY
      {0x03, std::nullopt, {0x03, 0x01, 0x00, 0x00, 0xFF, 0x00}},  // REQUEST SENSE
      {0x08, std::nullopt, {0x08, 0x1F, 0xFF, 0xFF, 0xFF, 0x00}},  // READ(6)
      {0x0A, std::nullopt, {0x0A, 0x1F, 0xFF, 0xFF, 0xFF, 0x00}},  // WRITE(6)
      {0x12, std::nullopt, {0x12, 0x01, 0xFF, 0xFF, 0xFF, 0x00}},  // INQUIRY
      {0x13, std::nullopt, {0x13, 0x02, 0xFF, 0xFF, 0xFF, 0x00}},  // VERIFY(6)
      {0x15, std::nullopt, {0x15, 0x11, 0x00, 0x00, 0xFF, 0x00}},  // MODE SELECT(6): PF, SP
      {0x1A, std::nullopt, {0x1A, 0x08, 0xFF, 0xFF, 0xFF, 0x00}},  // MODE SENSE(6)
      {0x1B, std::nullopt, {0x1B, 0x01, 0x00, 0x00, 0x03, 0x00}},  // START STOP UNIT
      {0x25, std::nullopt, {0x25, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
      {0x28, std::nullopt, BlockUsage10(0x28, kReadWriteFlags)},   // READ(10)
      {0x2A, std::nullopt, BlockUsage10(0x2A, kReadWriteFlags)},   // WRITE(10)
      {0x2E, std::nullopt, BlockUsage10(0x2E, kVerifyFlags)},      // WRITE AND VERIFY(10)
      {0x2F, std::nullopt, BlockUsage10(0x2F, kVerifyFlags)},      // VERIFY(10)
      {0x34, std::nullopt, BlockUsage10(0x34, 0x02)},              // PRE-FETCH(10): IMMED
      {0x35, std::nullopt, BlockUsage10(0x35, 0x02)},              // SYNCHRONIZE CACHE(10)
      {0x41, std::nullopt, BlockUsage10(0x41, 0x00)},  // WRITE SAME(10): no options
      {0x42, std::nullopt, {0x42, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00}},  // UNMAP
      {0x55, std::nullopt, {0x55, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00}},  // MODE SELECT(10)
      {0x5A, std::nullopt, {0x5A, 0x08, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00}},  // MODE SENSE(10): DBD
      // EXTENDED COPY (LID1, LID4) and COPY OPERATION ABORT; RECEIVE COPY STATUS (LID1) and
      // OPERATING PARAMETERS: the extended copy filter's.
      {0x83, 0x00, ThirdPartyCopyUsage(0x83)},
      {0x83, 0x01, ThirdPartyCopyUsage(0x83)},
      {0x83, 0x1C, {0x83, 0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {0x84, 0x00, {0x84, 0x1F, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {0x84, 0x03, ThirdPartyCopyUsage(0x84)},
      {0x88, std::nullopt, BlockUsage16(0x88, kReadWriteFlags)},   // READ(16)
      // COMPARE AND WRITE: the LBA and NUMBER OF LOGICAL BLOCKS (byte 13).
      {0x89, std::nullopt,
       {0x89, kReadWriteFlags, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00,
        0xFF, 0x00, 0x00}},
      {0x8A, std::nullopt, BlockUsage16(0x8A, kReadWriteFlags)},   // WRITE(16)
      {0x8B, std::nullopt, BlockUsage16(0x8B, kReadWriteFlags)},   // ORWRITE(16)
      {0x8E, std::nullopt, BlockUsage16(0x8E, kVerifyFlags)},      // WRITE AND VERIFY(16)
      {0x8F, std::nullopt, BlockUsage16(0x8F, kVerifyFlags)},      // VERIFY(16)
      {0x90, std::nullopt, BlockUsage16(0x90, 0x02)},              // PRE-FETCH(16): IMMED
      {0x91, std::nullopt, BlockUsage16(0x91, 0x02)},              // SYNCHRONIZE CACHE(16)
      {0x93, std::nullopt, BlockUsage16(0x93, 0x00)},  // WRITE SAME(16): no options
      {0x9E, 0x10,  // READ CAPACITY(16)
       {0x9E, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {0x9E, 0x12,  // GET LBA STATUS: the LBA and the ALLOCATION LENGTH
       {0x9E, 0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {0xA0, std::nullopt,  // REPORT LUNS
       {0xA0, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {ssc::kMaintenanceIn, kReportTargetPortGroups,
       {ssc::kMaintenanceIn, 0x1F, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {ssc::kMaintenanceIn, ssc::kReportSupportedOpcodes,
       {ssc::kMaintenanceIn, 0x1F, 0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {0xA8, std::nullopt, BlockUsage12(0xA8, kReadWriteFlags)},   // READ(12)
      {0xAA, std::nullopt, BlockUsage12(0xAA, kReadWriteFlags)},   // WRITE(12)
      {0xAE, std::nullopt, BlockUsage12(0xAE, kVerifyFlags)},      // WRITE AND VERIFY(12)
      {0xAF, std::nullopt, BlockUsage12(0xAF, kVerifyFlags)},      // VERIFY(12)
  });
  return commands;
}

}  // namespace

void CHADevice::OnScsiOp_MaintenanceIn(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_MaintenanceIn";
  FunctionTracer trace(kName);
  const uint8_t* cdb = command->m_Cdb;
  if ((cdb[1] & 0x1F) != ssc::kReportSupportedOpcodes) {
    LogAlways("%s: service action 0x%x is not supported!", kName, cdb[1] & 0x1F);
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    return;
  }
  const ssc::OpcodesAnswer answer =
      ssc::ReportSupportedOpcodes(MirroredCommands(), std::span<const uint8_t>(cdb, 12));
  if (answer.refused_byte) {
    LogAlways("%s: reporting options 0x%x refused!", kName, cdb[2]);
    // The sense points at the field refused: without the pointer the refusal reads as that of
    // a command the device does not serve.
    const ssc::FieldPointer field{*answer.refused_byte};
    ssc::CompleteWithSense(*command, ssc::kSenseInvalidFieldInCdb, nullptr, &field);
    return;
  }
  const uint32_t allocation = static_cast<uint32_t>(BigEndian(cdb + 6, 4));
  const uint32_t length = std::min<uint32_t>(
      {static_cast<uint32_t>(answer.data.size()), allocation, command->m_DataTransferLength,
       FirstDataBufferSize(*command)});
  if (length != 0) std::memcpy(FirstDataBuffer(*command), answer.data.data(), length);
  ssc::CompleteGood(*command, length);
}

}  // namespace duplane
