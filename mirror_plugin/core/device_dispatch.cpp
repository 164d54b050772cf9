// The road of a request task through the device: its opcode dispatch and the completion of its
// command to the service.
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scsi_opcode_names.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tasks/ssc_request_task.h"
#include "platform/storage_service/plugin_api/command_status.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {
namespace {

constexpr uint8_t kFunctionAbort = 1;

}  // namespace

uint32_t CHADevice::SscRequestTaskExecute(CSscRequestTask* task) {
  static const char kName[] = "CHADevice::SscRequestTaskExecute";
  FunctionTracer trace(kName);
  ssc::LUMIVANE_SCSI_COMMAND* command = task->GetSsc();
  command->m_RequestStatus = ssc::kRequestPending;
  if (command->m_Function == kFunctionAbort) {
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, 0x20, 0);
    return 0;
  }
  switch (command->m_Cdb[0]) {
    case 0xF3:
      OnScsiOp_CustomControl(command);
      return 0;
    case 0xF2:
      return OnScsiOp_CustomWrite(task);
    default:
      break;
  }
  // The client handlers come with the mirrored core; until then every other opcode is refused.
  LogAlways("%s: %s is not supported!", kName, ScsiOpcodeName(command->m_Cdb[0]));
  SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, 0x20, 0);
  return 0;
}

void CHADevice::CompleteSscCommandRequest(ssc::LUMIVANE_SCSI_COMMAND* command,
                                          ssc::CompletionRoutine routine, void* context) {
  static const char kName[] = "CHADevice::CompleteSscCommandRequest";
  FunctionTracer trace(kName);
  switch (command->m_ScsiStatus) {
    case ssc::kScsiGood:
    case ssc::kScsiConditionMet:
    case 0x10:  // INTERMEDIATE
    case 0x14:  // INTERMEDIATE-CONDITION MET
      command->m_RequestStatus = ssc::kRequestSuccess;
      break;
    case ssc::kScsiCheckCondition:
      command->m_RequestStatus = ssc::kRequestErrorWithSense;
      break;
    case ssc::kScsiBusy:
    case ssc::kScsiReservationConflict:
    case ssc::kScsiTaskSetFull:
      command->m_RequestStatus = ssc::kRequestBusy;
      break;
    default:
      LogAlways("%s: Unknown SCSI status (0x%X)!", kName, command->m_ScsiStatus);
      command->m_RequestStatus = ssc::kRequestError;
      break;
  }
  if (routine != nullptr) routine(context);
}

}  // namespace duplane
