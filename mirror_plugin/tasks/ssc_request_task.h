// The tasks of one SCSI command's way through a mirrored device. CSscRequestTask carries a
// command from the service's dispatch through the device's opcode handler back to the service,
// at once or, when asynchronous storage and partner writes were started, when the last of them
// has finished (the reference count). One object serves many commands in turn: Initialize
// prepares it for each. CSscCompleteTask moves the completion of one asynchronous part onto the
// device's completion worker. A request task is initialised and executed by one thread; its
// reference count and its free pool of partner write records may be used from any.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "mirror_plugin/core/lumivane_storage_device.h"
#include "mirror_plugin/link/partner_async_request.h"
#include "mirror_plugin/reservations/session_task_fence.h"
#include "mirror_plugin/runtime/locks.h"
#include "mirror_plugin/tasks/task_pool.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {

class CHADevice;
class CHAPartnerNode;
class CSscRequestTask;

// Where a command came from (sscRequestType).
inline constexpr uint32_t kSscRequestFromClient = 1;
inline constexpr uint32_t kSscRequestFromPartner = 2;
inline constexpr uint32_t kSscRequestInternal = 3;

// The event of a command that took longer than the device's warning limit.
inline constexpr uint16_t IDS_EVENT_CODE_HA_DEVICE_CMD_EXEC_TIME_PERF_DEG = 809;

// Commands that take longer than this are logged even without a warning limit.
inline constexpr uint32_t kSlowCommandLogMilliseconds = 3000;

// One asynchronous partner data write of a client WRITE; the WRITE handler fills it.
struct HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST {
  PartnerAsyncScsiRequest request;
  CHADevice* device;
  CHAPartnerNode* partner;
  CSscRequestTask* task;
  // The client write's stamp here, sent or not (a partner of unknown version gets none): how old
  // the write is when its failure comes back.
  uint32_t stamp = 0;
};

// The texts of the slow-command event: "READ", "WRITE" or "0x%x" of the opcode, and the whole
// seconds as "%d sec" (never cut, however long).
std::string SlowCommandOperationText(uint8_t opcode);
std::string SlowCommandDurationText(uint32_t milliseconds);

class CSscRequestTask final : public CTask {
 public:
  CSscRequestTask();
  // Deletes the partner write records of its free pool.
  ~CSscRequestTask() override;

  void Initialize(CHADevice* device, ssc::LUMIVANE_SCSI_COMMAND* command, uint32_t request_type,
                  CTaskPool* task_pool, ssc::CompletionRoutine callback, void* context);
  // Runs the device's opcode dispatch: 997 when asynchronous parts will finish the command,
  // else 0 (the command's status is then set).
  uint32_t ExecuteTask() override;
  // Reports a slow command, then completes the command to the service.
  void CompleteTask() override;
  // The bytes the command moves by its own CDB where the data that came or was asked for
  // differs: a command that ends GOOD completes with them as its transfer length, from which
  // the service reports the overflow or underflow residual to the initiator.
  void SetCommandBytes(uint32_t bytes) {
    command_bytes_ = bytes;
    has_command_bytes_ = true;
  }
  // Fails the command with ABORTED COMMAND and completes it.
  void AbandonTask() override;

  ssc::LUMIVANE_SCSI_COMMAND* GetSsc() const { return command_; }
  // Its stamp of arrival at the device (SessionTaskFence::Arrival).
  uint64_t arrival() const { return arrival_; }
  // It passed its reservation check as a task of `session`: counted in the device's fence until
  // it completes.
  void RunsFenced(const SessionTaskFence::Session& session);
  int32_t IncRefCount() { return ++reference_count_; }
  int32_t DecRefCount() { return --reference_count_; }
  int32_t ref_count() const { return reference_count_.load(); }
  void SetIsRequestMustBeAborted() { abort_ = 1; }
  bool IsRequestMustBeAborted() const { return abort_.load() != 0; }
  uint32_t request_type() const { return request_type_; }
  CTaskPool* task_pool() const { return task_pool_; }
  CHADevice* device() const { return m_pDevice; }

  // A record from the free pool, or a new one; null (logged) without memory.
  HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST* PopRequestFromFreePool();
  void PushRequestToFreePool(HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST* record);
  // Only the executing handler adds, before it sends the writes.
  void AddWriteRequestToList(HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST* record) {
    write_list_.push_back(record);
  }
  const std::vector<HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST*>& write_list() const {
    return write_list_;
  }
  StorageReadWriteRequest* GetStorageReadWriteRequest() { return &storage_request_; }

 private:
  CHADevice* m_pDevice = nullptr;
  ssc::LUMIVANE_SCSI_COMMAND* command_ = nullptr;
  std::atomic<int32_t> reference_count_{0};
  ssc::CompletionRoutine callback_ = nullptr;
  void* context_ = nullptr;
  std::atomic<uint32_t> abort_{0};
  StorageReadWriteRequest storage_request_{};
  CountingCriticalSection free_pool_lock_;
  std::deque<HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST*> free_pool_;  // owned
  std::vector<HA_SCSI_PARTNER_WRITE_ASYNC_REQUEST*> write_list_;
  uint32_t init_tick_ = 0;
  uint32_t exec_tick_ = 0;
  uint32_t request_type_ = 0;
  uint32_t command_bytes_ = 0;
  bool has_command_bytes_ = false;
  CTaskPool* task_pool_ = nullptr;
  uint64_t arrival_ = 0;
  std::optional<SessionTaskFence::Session> fenced_;
};

class CSscCompleteTask final : public CTask {
 public:
  using Routine = void (*)(void* context);

  void Initialize(Routine routine, void* context);
  // Calls the routine with its context; 0.
  uint32_t ExecuteTask() override;
  void CompleteTask() override {}
  // The routine finishes a part whose result is already set: it runs, so the command ends.
  void AbandonTask() override { ExecuteTask(); }

 private:
  Routine routine_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace duplane
