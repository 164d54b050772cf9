/*
 * Carries one region from the storage read to the partner write as a chain of callbacks, with the
 * task itself as their context. ExecuteTask starts the read, the read callback checks the result
 * and sends the same buffer on to the partner, and each way out ends in CompleteTask. Initialize
 * has to run before each execution, because the completion judges the run by the request fields it
 * resets. CompleteTask hands the task back to its pool, where another region may take it at once,
 * so no member is touched after that call.
 */
#include "mirror_plugin/link/sync/read_write_sync_task.h"

#include <cstring>
#include <new>

#include "mirror_plugin/filters/blocks_barrier.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_node_owner.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/link/sync/sync_task_region.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

// In fixed-format SCSI sense data the key is the low four bits of byte 2 and the upper bits are
// flags, so 0x23 gives key 3.
uint8_t SenseKey(const uint8_t* sense) { return sense[2] & 0x0F; }

}  // namespace

void CReadWriteSyncTask::Initialize(HAPartnerNodeOwner* device, CHAPartnerNode* partner,
                                    CLumivaneStorageDevice* storage, CBlocksBarrier* barrier,
                                    CSyncTasksPool<CReadWriteSyncTask>* pool,
                                    uint64_t start_sector, uint32_t sectors,
                                    uint32_t sector_size) {
  static const char kName[] = "CReadWriteSyncTask::Initialize";
  if (device == nullptr) LogAlways("%s: Assertion failed: p_pHADevice", kName);
  if (partner == nullptr) LogAlways("%s: Assertion failed: p_pPartnerNode", kName);
  if (storage == nullptr) LogAlways("%s: Assertion failed: p_pStorageDevice", kName);
  device_ = device;
  partner_ = partner;
  storage_ = storage;
  barrier_ = barrier;
  pool_ = pool;
  start_sector_ = start_sector;
  sectors_ = sectors;
  sector_size_ = sector_size;
  std::memset(&storage_read_, 0, sizeof storage_read_);
  // A pooled task still carries the partner status of its last region. CompleteTask reads it even
  // when no partner write was sent, so an old failure left here would fail the new region.
  partner_write_ = PartnerAsyncScsiRequest{};
  // Computed in 64 bits: 8388608 sectors of 512 bytes make 4294967296, one more than UINT32_MAX,
  // so no buffer is allocated and ExecuteTask ends the task as out of memory.
  const uint64_t needed = uint64_t{sectors} * sector_size;
  if (buffer_ == nullptr || buffer_capacity_ < needed) {
    buffer_.reset();
    buffer_capacity_ = 0;
    if (needed <= UINT32_MAX) buffer_.reset(new (std::nothrow) uint8_t[needed]);
    if (buffer_ == nullptr) {
      LogAlways("%s: HeapAlloc(0x%p, 0, %llu) failed!", kName, static_cast<void*>(this),
                static_cast<unsigned long long>(needed));
    } else {
      buffer_capacity_ = static_cast<uint32_t>(needed);
    }
  }
  buffer_size_ = static_cast<uint32_t>(needed);
}

void CReadWriteSyncTask::ExecuteTask() {
  static const char kName[] = "CReadWriteSyncTask::ExecuteTask";
  // The region is held before its bitmap bits are cleared and its data is read. CompleteTask
  // releases it, so the early returns below must go through that method too.
  if (barrier_ != nullptr) barrier_->EnterBarrier(this, start_sector_, sectors_, true, true);
  ClearSyncTaskRegion(partner_, kName,
                      "%s: m_pPartnerNode->m_SyncBitMap.MarkRegion() failed, error code 0x%x. "
                      "We'll deinitialize sync bitmap and continue task execution.",
                      start_sector_, sectors_);
  if (buffer_ == nullptr) {
    LogAlways("%s: Buffer is not allocated!", kName);
    CompleteTask(os::kErrorOutOfMemory);
    return;
  }
  BuildStorageReadWriteRequest(&storage_read_, false, start_sector_, sectors_, buffer_.get(),
                               buffer_size_, &StorageReadRequestCompletedCallback, this);
  if (CChangedBlockTracker* tracker = device_->SyncReadTracker()) {
    // A replica over a storage without snapshots presents its newest journals over the
    // storage: the region is read as the replica shows it, on the tracker's thread.
    if (tracker->ReadRegion(start_sector_, sectors_, buffer_.get(), buffer_size_) != os::kErrorSuccess) {
      storage_read_.record.m_ScsiStatus = ssc::kScsiCheckCondition;
      CompleteTask(os::kErrorIoDevice);
      return;
    }
    // The tracker has already filled the buffer, so the callback is called directly to share its
    // partner-write step. Its checks then see the record as BuildStorageReadWriteRequest left it.
    StorageReadRequestCompletedCallback(this);
    return;
  }
  if (storage_->SendAsyncReadWriteSscCommand(&storage_read_) != os::kErrorSuccess) {
    storage_read_.record.m_ScsiStatus = ssc::kScsiCheckCondition;
    CompleteTask(os::kErrorIoDevice);
  }
}

void CReadWriteSyncTask::StorageReadRequestCompletedCallback(void* context) {
  static const char kName[] = "CReadWriteSyncTask::StorageReadRequestCompletedCallback";
  auto* task = static_cast<CReadWriteSyncTask*>(context);
  const ssc::LUMIVANE_SCSI_COMMAND& read = task->storage_read_.record;
  if (read.m_ScsiStatus != ssc::kScsiGood) {
    const uint8_t* sense = task->storage_read_.sense;
    LogAlways("%s: Storage device read(async) failed, ScsiStatus = 0x%X, SenseCode = 0x%X, "
              "AdSenseCode = 0x%X, AdSenseQualifier = 0x%X",
              kName, read.m_ScsiStatus, SenseKey(sense), sense[12], sense[13]);
    task->CompleteTask(os::kErrorIoDevice);
    return;
  }
  // A read that came back short would send stale bytes of the buffer as the partner's data.
  if (read.m_DataTransferLength != task->buffer_size_) {
    LogAlways("%s: Storage device read(async) returned %u bytes of %u!", kName,
              read.m_DataTransferLength, task->buffer_size_);
    task->CompleteTask(os::kErrorIoDevice);
    return;
  }
  PartnerAsyncScsiRequest& write = task->partner_write_;  // header and sense fields preset
  write.scsi.CdbLength = kPartnerCdbLength;
  write.scsi.DataIn = initiator::kDataOut;
  write.scsi.DataTransferLength = task->buffer_size_;
  write.scsi.DataBuffer = task->buffer_.get();
  write.scsi.TimeOutValue = task->device_->ScsiCommandTimeoutSeconds();
  EncodePartnerWriteCdb(
      PartnerWriteCdb{task->start_sector_, task->sectors_, kPartnerWriteSynchronization},
      write.scsi.Cdb);
  write.completion = &PartnerWriteRequestCompletedCallback;
  write.context = task;
  // A refused send is ended here. The code is stored in system_error because CompleteTask gets 0
  // as the local failure and would otherwise count the region as copied.
  if (const uint32_t refused = task->partner_->SendAsyncScsiCommand(&write); refused != 0) {
    write.system_error = refused;
    task->CompleteTask(os::kErrorSuccess);
  }
}

void CReadWriteSyncTask::PartnerWriteRequestCompletedCallback(void* context) {
  auto* task = static_cast<CReadWriteSyncTask*>(context);
  const PartnerAsyncScsiRequest& write = task->partner_write_;
  if (write.system_error != 0 || write.scsi.ScsiStatus != 0) {
    LogAlways("%s: Remote write(async) failed, SystemError = 0x%X, ScsiStatus = 0x%X, "
              "SenseCode = 0x%X, AdSenseCode = 0x%X, AdSenseQualifier = 0x%X",
              "CReadWriteSyncTask::PartnerWriteRequestCompletedCallback", write.system_error,
              write.scsi.ScsiStatus, SenseKey(write.scsi.SenseInfo), write.scsi.SenseInfo[12],
              write.scsi.SenseInfo[13]);
  }
  // Zero means the local side did its part. CompleteTask finds a partner failure in partner_write_
  // itself, so it is not put down to the storage.
  task->CompleteTask(os::kErrorSuccess);
}

void CReadWriteSyncTask::CompleteTask(uint32_t local_failure) {
  static const char kName[] = "CReadWriteSyncTask::CompleteTask";
  if (barrier_ != nullptr) barrier_->LeaveBarrier(this);
  const bool failed = local_failure != 0 || partner_write_.system_error != 0 ||
                      partner_write_.scsi.ScsiStatus != 0;
  SyncTaskEnd end;
  end.task = this;
  end.name = kName;
  end.mark_failure_line =
      "%s: EXITing with failure, m_pPartnerNode->MarkSyncStorageRegion() failed, error code %d!";
  end.first_sector = start_sector_;
  end.sectors = sectors_;
  end.failed = failed;
  // A task without a buffer did not touch the storage: its failure is not the storage's.
  end.storage_failed = local_failure == os::kErrorIoDevice;
  EndSyncTaskRegion(device_, partner_, end);
  // The push comes last: a synchronisation thread waits for a full pool before it reads the failed
  // flag or drops the snapshot device, so the outcome must be recorded by then.
  pool_->PushTask(this);
}

}  // namespace duplane
