// One mirrored device of a single node: its underlying storage, its settings, its task list and
// the answers of the partner operations it cannot carry out without the partner link.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/interface_list_buffer.h"
#include "mirror_plugin/core/device_locks.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/link/partner_channel_manager.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/reservations/res_lun_reservation_ex.h"
#include "mirror_plugin/runtime/async_task.h"
#include "mirror_plugin/runtime/answer_pairs.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_events.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_api/status.h"

namespace duplane {
namespace {

constexpr uint64_t kMiB = 1048576;

}  // namespace

CHADevice::CHADevice() : node_shutdown_type_(shutdown_type()) {}

CHADevice::~CHADevice() { StopThreadsAndPartners(); }

void CHADevice::StopThreadsAndPartners() {
  if (threads_stopped_) return;
  threads_stopped_ = true;
  // No thread stopped below (a synchronisation's poller shutting the node down at its end)
  // hands the service a disconnection routine once the wait for those handed is over.
  device_closing_ = true;
  // A restore that waits for a link being logged in (the poller's among them) ends its wait.
  link_change_wake_.WakeAll();
  // A disconnection routine the service still runs reads the partners and the target's name.
  WaitForClientDisconnections();
  // A request to a partner to leave reads the partners.
  partner_leave_requests_.WaitUntilNone();
  // The passing on of a gone partner's writes reads this device's storage and partners.
  gone_partner_writes_.WaitUntilNone();
  // The passing on of a partner's resize reads this device's header and partners.
  resize_pass_ons_.WaitUntilNone();
  // A removed partner's end reports its links' ends to this device.
  removed_partner_ends_.WaitForAll();
  // A token copy's pool worker reads and writes through this device and asks its partners.
  if (m_pExtendedCopyFilter != nullptr) m_pExtendedCopyFilter->CloseTokenOperations();
  // The worker threads use everything below.
  StopWorkerThreads();
  LeaveAutoSyncCount();
  // Its handling reads the partners, which go next.
  StopWaitEventThread();
  CleanupPartners_i();
  // The partners' channels are gone, so no completion comes from them any more; those still
  // queued finish their commands before anything they use goes, and any later one runs on the
  // thread that reports it.
  if (completion_thread_running_.exchange(false)) m_ScsiCompletionThread.Stop();
  while (CTask* completion = m_ScsiCompletionThread.PopTaskFromQueue()) {
    completion->ExecuteTask();
    delete completion;
  }
  // No write finishes any more; one still held is not acknowledged.
  word_lapse_hold_.Stop();
  for (CTaskPool* pool : {&m_PartnerTaskPool, &m_ClientTaskPool}) {
    while (CTask* task = pool->PopTask()) delete task;
  }
  DeleteAsyncTasks();
}

void CHADevice::DeleteAsyncTasks() {
  // The tasks are taken out of the list and then stopped, without the list's lock: a task's end
  // waits for its thread, which may be about to ask the list itself (a snapshot creation asks
  // whether another is pending as it begins), and the close then waited for ever. A task added
  // meanwhile goes in the next round.
  for (;;) {
    std::vector<CAsyncTaskCustom*> tasks;
    {
      std::lock_guard hold(tasks_lock_);
      tasks.swap(tasks_);
    }
    if (tasks.empty()) return;
    for (CAsyncTaskCustom* task : tasks) {
      if (task == nullptr) {
        LogAssertFailed("HADevice", __LINE__, "pTask != NULL");
        continue;
      }
      delete task;
    }
  }
}

uint32_t CHADevice::GetCurrentAndPartnerNodesNetInterfaces(InterfaceInformation* out,
                                                          uint32_t mask) {
  out->partners.clear();
  out->own.target_name = own_target_name_;
  GetNetInterfacesList(&out->own);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, mask);
  for (CHAPartnerNode* partner : partners) {
    NodeInterfaces& list = out->partners.emplace_back();
    std::vector<uint8_t> buffer;
    uint16_t version = 0;
    // A partner that does not answer keeps its place in the list, empty.
    if (partner->GetNetInterfacesList(&buffer, &version) == os::kErrorSuccess) {
      LoadInterfaceList(buffer.data(), buffer.size(), version, &list);
    }
    list.target_name = partner->Name();
  }
  return os::kErrorSuccess;
}

uint32_t CHADevice::GetCurrentAndPartnerNodesNetControlInterfaces(InterfaceInformation* out) {
  out->partners.clear();
  GetNetControlInterfacesList(&out->own);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    NodeInterfaces& list = out->partners.emplace_back();
    std::vector<uint8_t> buffer;
    if (partner->GetNetControlInterfacesList(&buffer) == os::kErrorSuccess) {
      LoadControlInterfaceList(buffer.data(), buffer.size(), 1, &list);
    }
    list.target_name = partner->Name();
  }
  return os::kErrorSuccess;
}

void CHADevice::SetFlag(uint64_t flag, uint32_t value) {
  if (flag != kFlagSmisHidden) return;
  if (value != 0) {
    flags_.fetch_or(kFlagSmisHidden);
  } else {
    flags_.fetch_and(~kFlagSmisHidden);
  }
}

std::string CHADevice::TargetName() const { return own_target_name_; }

uint32_t CHADevice::GetAsyncTaskStatus(uint64_t task_id, uint32_t* detail) {
  std::unique_ptr<CAsyncTaskCustom> finished;
  std::lock_guard hold(tasks_lock_);
  for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
    if ((*it)->GetTaskId() != task_id) continue;
    const uint32_t status = (*it)->GetStatus();
    *detail = (*it)->GetError();
    if (status == kTaskDone) {
      finished.reset(*it);
      tasks_.erase(it);
    }
    return status;
  }
  *detail = os::kErrorNotFound;
  return os::kErrorFunctionFailed;
}

uint32_t CHADevice::GetPartnerNodes(std::vector<CHAPartnerNode*>* out, uint32_t mask) {
  out->clear();
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reader(&partner_lock);
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    if ((partner->GetNodeType() & mask) != 0) out->push_back(partner);
  }
  return os::kErrorSuccess;
}

uint64_t CHADevice::GetUniqueAsyncTaskID() {
  return uint64_t{priority_} << 32 | (task_counter_.fetch_add(1) + 1);
}

void CHADevice::AddAsyncTask(CAsyncTaskCustom* task) {
  std::lock_guard hold(tasks_lock_);
  tasks_.push_back(task);
}

uint32_t CHADevice::FindSnapshotTask(uint32_t mask, bool pending_only) {
  std::lock_guard hold(tasks_lock_);
  for (const CAsyncTaskCustom* task : tasks_) {
    if (!task->IsType(mask)) continue;
    if (pending_only && task->GetStatus() != kTaskRunning) continue;
    return task->GetTaskType();
  }
  return 0;
}

bool CHADevice::IsSnapshotTaskPending() {
  return FindSnapshotTask(kTaskSnapshotOperations, true) != 0;
}

}  // namespace duplane
