/*
 * Carries one SCSI command from dispatch to completion. Initialize loads the task and stamps its
 * start, ExecuteTask hands it to the device, and CompleteTask measures the time, reports slow
 * commands and gives the command back. When the device answers 997, the asynchronous parts hold
 * the task through its reference count, and whoever drops that to 0 calls CompleteTask.
 * AbandonTask ends in CompleteTask too, so a command that never ran is still handed back to the
 * device for completion.
 */
#include "mirror_plugin/tasks/ssc_request_task.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

constexpr uint8_t kOpSynchronizeCache10 = 0x35;
constexpr uint8_t kOpSynchronizeCache16 = 0x91;

// A start of 0 means the step was never stamped, as exec_tick_ is for a task abandoned before it
// ran, and counts as no time at all.
uint32_t ElapsedSince(uint32_t start, uint32_t now) {
  return start == 0 ? 0 : os::TickElapsed(start, now);
}

}  // namespace

std::string SlowCommandOperationText(uint8_t opcode) {
  switch (opcode) {
    case 0x28:
    case 0xA8:
    case 0x88:
      return "READ";
    case 0x2A:
    case 0xAA:
    case 0x8A:
      return "WRITE";
    default: {
      // The longest text, "0xff", takes five bytes with its terminator.
      char text[10];
      std::snprintf(text, sizeof text, "0x%x", opcode);
      return text;
    }
  }
}

std::string SlowCommandDurationText(uint32_t milliseconds) {
  // A fixed buffer of ten characters would cut 100000 s and more; the text is shown whole.
  return std::to_string(milliseconds / 1000) + " sec";
}

CSscRequestTask::CSscRequestTask() = default;

CSscRequestTask::~CSscRequestTask() {
  for (HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST* record : free_pool_) delete record;
}

void CSscRequestTask::Initialize(CHADevice* device, ssc::LUMIVANE_SCSI_COMMAND* command,
                                 uint32_t request_type, CTaskPool* task_pool,
                                 ssc::CompletionRoutine callback, void* context) {
  m_pDevice = device;
  command_ = command;
  callback_ = callback;
  context_ = context;
  reference_count_ = 0;
  abort_ = 0;
  std::memset(&storage_request_, 0, sizeof storage_request_);
  write_list_.clear();
  exec_tick_ = 0;
  init_tick_ = os::TickCount();
  request_type_ = request_type;
  task_pool_ = task_pool;
  // command_bytes_ may keep its old value, since it is read only while this flag is set. The free
  // pool is not cleared either: its records serve the next command.
  has_command_bytes_ = false;
  arrival_ = device != nullptr ? device->task_fence().Arrival() : 0;
  fenced_.reset();
}

void CSscRequestTask::RunsFenced(const SessionTaskFence::Session& session) {
  m_pDevice->task_fence().Started(session);
  fenced_ = session;
}

uint32_t CSscRequestTask::ExecuteTask() {
  LV_ASSERT(m_pDevice != nullptr);
  if (m_pDevice == nullptr) return 0;
  // Stamped before the dispatch, because an asynchronous part may complete the task on another
  // thread before SscRequestTaskExecute returns.
  exec_tick_ = os::TickCount();
  return m_pDevice->SscRequestTaskExecute(this) == 997 ? 997 : 0;
}

void CSscRequestTask::CompleteTask() {
  LV_ASSERT(m_pDevice != nullptr);
  if (m_pDevice == nullptr || command_ == nullptr) return;
  const uint32_t now = os::TickCount();
  const uint32_t since_init = ElapsedSince(init_tick_, now);
  const uint32_t since_exec = ElapsedSince(exec_tick_, now);
  const uint8_t opcode = command_->m_Cdb[0];
  // The limit is in seconds: 2 gives 2000 ms, so a command of 2000 ms passes and one of 2001 ms is
  // reported. A limit of 0 turns off the event, not the log below.
  const uint32_t limit_ms = m_pDevice->GetCmdExecTimeWarningLimit() * 1000u;
  bool reported = false;
  if (limit_ms != 0 && opcode != kOpSynchronizeCache10 && opcode != kOpSynchronizeCache16 &&
      (since_init > limit_ms || since_exec > limit_ms)) {
    m_pDevice->ReportEventA(IDS_EVENT_CODE_HA_DEVICE_CMD_EXEC_TIME_PERF_DEG,
                            {m_pDevice->TargetName(), SlowCommandOperationText(opcode),
                             SlowCommandDurationText(since_init)});
    reported = true;
  }
  if (reported || since_init > kSlowCommandLogMilliseconds ||
      since_exec > kSlowCommandLogMilliseconds) {
    LogAlways("Warning: SscRequestTask(%p) OpCode(0x%X) DiffTimeCompleteINIT = %d ms, "
              "DiffTimeCompleteEXEC = %d ms!",
              static_cast<void*>(this), opcode, static_cast<int>(since_init),
              static_cast<int>(since_exec));
  }
  // Only a GOOD command gets its transfer length replaced; a failed or abandoned one keeps the
  // length it has.
  if (has_command_bytes_ && command_->m_ScsiStatus == ssc::kScsiGood) {
    command_->m_DataTransferLength = command_bytes_;
  }
  // Its data is where it goes: a PREEMPT AND ABORT waiting for it may answer.
  if (fenced_) {
    m_pDevice->task_fence().Ended(*fenced_);
    fenced_.reset();
  }
  m_pDevice->CompleteSscCommandRequest(command_, callback_, context_);
}

void CSscRequestTask::AbandonTask() {
  // The error is built first, so that CompleteTask sees a status other than GOOD and hands the
  // failure back.
  if (command_ != nullptr) {
    SscPort_BuildErrorSense(command_, ssc::kSenseAbortedCommand, 0, 0);
  }
  CompleteTask();
}

HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST* CSscRequestTask::PopRequestFromFreePool() {
  CountingCriticalSectionGuard hold(&free_pool_lock_);
  if (!free_pool_.empty()) {
    HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST* record = free_pool_.front();
    free_pool_.pop_front();
    return record;
  }
  auto* record = new (std::nothrow) HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST();
  if (record == nullptr) {
    LogAlways("%s: new(std::nothrow)  HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST() failed!",
              "CSscRequestTask::PopRequestFromFreePool");
  }
  return record;
}

void CSscRequestTask::PushRequestToFreePool(HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST* record) {
  CountingCriticalSectionGuard hold(&free_pool_lock_);
  // From here the task owns the record again: its destructor deletes what is in the pool, not what
  // is still popped.
  free_pool_.push_back(record);
}

void CSscCompleteTask::Initialize(Routine p_pCompleteCallback, void* context) {
  LV_ASSERT(p_pCompleteCallback != nullptr);
  routine_ = p_pCompleteCallback;
  context_ = context;
}

uint32_t CSscCompleteTask::ExecuteTask() {
  if (routine_ != nullptr) routine_(context_);
  return 0;
}

}  // namespace duplane
