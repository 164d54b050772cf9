// The receivers through which a partner starts a task on this node and then polls it: the mount
// of the device's target by the local initiator, the status of any task a partner started here
// (which hands over the task's result and then forgets it), and the partner's flag question.
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "mirror_plugin/commands/receiver_fields.h"
#include "mirror_plugin/commands/receiver_tasks.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tasks/mount_tasks.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr uint32_t kFlagSynchronizingRequester = 1;
constexpr uint32_t kFlagAnswerLength = 12;
// Byte 8 of a version 2 status answer: what follows of the task's result.
constexpr uint8_t kNoResult = 0, kResultFollows = 1, kResultDoesNotFit = 2;
constexpr size_t kResultKind = 8, kResultTag = 9, kResultLength = 13;

}  // namespace

uint32_t CHADevice::OnScsiOp_CustomControl_KestrinMount(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_KestrinMount";
  FunctionTracer trace(kName);
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  std::unique_ptr<CAsyncTaskKestrinMount> task(
      new (std::nothrow) CAsyncTaskKestrinMount(receiver::CdbField(*command, 6, 8)));
  if (!task) {
    LogAlways("%s: new(std::nothrow) CAsyncTaskKestrinMount(..) failed!", kName);
    return receiver::kNoMemory;
  }
  // A task that cannot start is dropped; the partner's status question then finds none.
  if (task->Init(this) == 0) receiver::RunAndKeep(this, std::move(task));
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_GetAsyncTaskStatus(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_GetAsyncTaskStatus");
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  if (PartnerNamed(receiver::SenderName(*command)) == nullptr) return kPartnerResultAccessDenied;
  const uint16_t version = receiver::Version(*command);
  const uint32_t length = receiver::Length(*command);
  if (version == 1) {
    if (length != kTaskStatusSizeV1) return kPartnerResultBadLength;
  } else if (version == 2) {
    if (length < kTaskStatusHeaderV2) return kPartnerResultBadLength;
  } else {
    return kPartnerResultVersionNotSupported;
  }
  uint8_t* answer = receiver::Data(*command);
  std::memset(answer, 0, length);
  const uint64_t task_id = receiver::CdbField(*command, 6, 8);
  std::unique_ptr<CAsyncTaskCustom> finished;  // destroyed after the list's lock is left
  std::lock_guard hold(tasks_lock_);
  auto it = tasks_.begin();
  while (it != tasks_.end() && (*it)->GetTaskId() != task_id) ++it;
  if (it == tasks_.end()) {
    PutLittleEndian(answer, kTaskFailed, 4);
    PutLittleEndian(answer + 4, os::kErrorNotFound, 4);
    return kPartnerResultSuccess;
  }
  CAsyncTaskCustom* task = *it;
  const uint32_t status = task->GetStatus();
  PutLittleEndian(answer, status, 4);
  PutLittleEndian(answer + 4, task->GetError(), 4);
  bool forget = false;
  if (version == 1) {
    forget = status == kTaskDone;
  } else {
    const void* result = task->GetResultData();
    const uint32_t result_length = result != nullptr ? task->GetResultLength() : 0;
    uint8_t kind = kNoResult;
    if (result_length != 0) {
      // A result the area cannot hold stays with the task, to be asked for with more room.
      kind = uint64_t{result_length} + kTaskStatusHeaderV2 > length ? kResultDoesNotFit
                                                                    : kResultFollows;
      PutLittleEndian(answer + kResultLength, result_length, 4);
      if (kind == kResultFollows) {
        PutLittleEndian(answer + kResultTag, task->GetResultType(), 4);
        std::memcpy(answer + kTaskStatusHeaderV2, result, result_length);
      }
    }
    answer[kResultKind] = kind;
    forget = status == kTaskFailed || (status == kTaskDone && kind != kResultDoesNotFit);
  }
  if (forget) {
    finished.reset(task);
    tasks_.erase(it);
  }
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_GetBoolFlagValue(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_GetBoolFlagValue";
  FunctionTracer trace(kName);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* requester = PartnerNamed(receiver::SenderName(*command));
  if (requester == nullptr) return kPartnerResultAccessDenied;
  if (receiver::Length(*command) != kFlagAnswerLength) return kPartnerResultBadLength;
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  uint8_t* answer = receiver::Data(*command);
  std::memset(answer, 0, kFlagAnswerLength);
  const uint32_t type = static_cast<uint32_t>(receiver::CdbField(*command, 6, 4));
  if (type == kFlagSynchronizingRequester) {
    PutLittleEndian(answer, requester->GetIsSynchronizingByCurrent() ? 1 : 0, 4);
    PutLittleEndian(answer + 4, 1, 4);
  } else {
    LogAlways("%s: The flag type(%d) is unknown!", kName, static_cast<int>(type));
    PutLittleEndian(answer + 8, os::kErrorNotFound, 4);
  }
  return kPartnerResultSuccess;
}

}  // namespace duplane
