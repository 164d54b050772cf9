/*
 * Carries one region from the local disk to the partner as a chain of callbacks. Initialize
 * prepares the task, ExecuteTask starts the read, storage_cb turns the data into a SCSI command,
 * and network_cb takes the partner's answer. Whichever step fails, or the last one when none does,
 * ends the chain through complete_i, which hands the task back to its pool. The buffer and the
 * request outlive a run, so a reused task must not let the earlier region's contents show through.
 */
#include "mirror_plugin/link/sync/packaged_sync_task.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "mirror_plugin/core/lumivane_storage_device.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_node_owner.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/link/sync/sync_task_region.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr uint64_t kPageSize = 4096;
constexpr uint8_t kWriteSame16 = 0x93;
constexpr uint8_t kWriteSameUnmap = 0x08;
constexpr char kMarkFailure[] = "%s: EXITing with failure, unable to mark a sync region, error code %d!";

}  // namespace

void CPackagedSyncTask::Initialize(HAPartnerNodeOwner* device, CHAPartnerNode* partner,
                                   CLumivaneStorageDevice* storage, CBlocksBarrier*,
                                   CSyncTasksPool<CPackagedSyncTask>* pool,
                                   uint64_t start_sector, uint32_t sectors,
                                   uint32_t sector_size) {
  static const char kName[] = "CPackagedSyncTask::Initialize";
  if (pool == nullptr || device == nullptr || partner == nullptr || sector_size == 0 ||
      sectors == 0) {
    LogAlways("%s: Assertion failed: pool && device && partner && sector && length", kName);
  }
  device_ = device;
  partner_ = partner;
  storage_ = storage;
  pool_ = pool;
  start_sector_ = start_sector;
  sectors_ = sectors;
  sector_size_ = sector_size;
  // Widened to 64 bits before multiplying. Without storage one sector is enough, since the partner
  // repeats it over the region.
  const uint64_t needed = storage != nullptr ? uint64_t{sectors} * sector_size : sector_size;
  if (buffer_ != nullptr && buffer_capacity_ < needed) {
    buffer_.reset();
    buffer_capacity_ = 0;
  }
  if (buffer_ != nullptr) {
    // A reused buffer may hold an earlier region's data, and this sector goes out as the zero
    // pattern. With storage the read overwrites it instead.
    if (storage == nullptr) std::memset(buffer_.get(), 0, sector_size);
    return;
  }
  // Rounds up to whole pages: 9 sectors of 512 bytes need 4608 bytes and get 8192.
  const uint64_t capacity = (needed + kPageSize - 1) / kPageSize * kPageSize;
  buffer_.reset(new (std::nothrow) uint8_t[capacity]());
  if (buffer_ == nullptr) {
    LogAlways("%s: VirtualAlloc(%llu) failed!", kName, static_cast<unsigned long long>(needed));
    // The buffer stays null; ExecuteTask sees that and ends the task as out of memory.
    return;
  }
  buffer_capacity_ = capacity;
}

void CPackagedSyncTask::ExecuteTask() {
  static const char kName[] = "CPackagedSyncTask::ExecuteTask";
  if (buffer_ == nullptr) {
    LogAlways("%s: Out of memory!", kName);
    complete_i(os::kErrorOutOfMemory);
    return;
  }
  // Cleared before the read: a mark set while the copy is under way then survives it, where a
  // later clear would wipe it out.
  ClearSyncTaskRegion(partner_, kName, kMarkFailure, start_sector_, sectors_);
  const uint32_t length = sectors_ * sector_size_;
  if (storage_ == nullptr) {
    // Reports the full length, so the short-read check passes though nothing was read.
    storage_cb(os::kErrorSuccess, length, this);
    return;
  }
  if (storage_->Read(&storage_cb, this, start_sector_, sectors_, buffer_.get(), length) != 0) {
    complete_i(os::kErrorIoDevice);
  }
}

void CPackagedSyncTask::storage_cb(uint32_t error, uint32_t bytes_read, void* context) {
  auto* task = static_cast<CPackagedSyncTask*>(context);
  const uint32_t length = task->sectors_ * task->sector_size_;
  // A short read fails as well, because the buffer's tail would still hold older bytes.
  if (error != os::kErrorSuccess || bytes_read < length) {
    task->complete_i(os::kErrorIoDevice);
    return;
  }
  if (task->request_ == nullptr) {
    task->request_.reset(new (std::nothrow) PartnerAsyncScsiRequest());
    if (task->request_ == nullptr) {
      task->complete_i(os::kErrorOutOfMemory);
      return;
    }
  }
  PartnerAsyncScsiRequest& request = *task->request_;
  // Wipes the status and sense left by the task's previous request.
  request = PartnerAsyncScsiRequest{};  // header and sense fields preset
  request.scsi.CdbLength = kPartnerCdbLength;
  request.scsi.DataIn = initiator::kDataOut;
  request.scsi.DataBuffer = task->buffer_.get();
  request.scsi.TimeOutValue = task->device_->ScsiCommandTimeoutSeconds();
  const uint8_t* data = task->buffer_.get();
  // The null test must come first: without storage the buffer is sized for one sector, while
  // bytes_read covers the whole region.
  const bool zeros = task->storage_ == nullptr ||
                     std::all_of(data, data + bytes_read, [](uint8_t byte) { return byte == 0; });
  if (!zeros) {
    request.scsi.DataTransferLength = bytes_read;
    EncodePartnerWriteCdb(
        PartnerWriteCdb{task->start_sector_, task->sectors_, kPartnerWriteSynchronization},
        request.scsi.Cdb);
  } else {
    // The partner unmaps the region; the sector it is given is zero.
    request.scsi.DataTransferLength = task->sector_size_;
    request.scsi.Cdb[0] = kWriteSame16;
    request.scsi.Cdb[1] = kWriteSameUnmap;
    // Big-endian block address in bytes 2-9 and block count in bytes 10-13; 128 sectors give 00 00
    // 00 80.
    PutBigEndian(request.scsi.Cdb + 2, task->start_sector_, 8);
    PutBigEndian(request.scsi.Cdb + 10, task->sectors_, 4);
  }
  request.completion = &network_cb;
  request.context = task;
  if (task->partner_->SendAsyncScsiCommand(&request) != os::kErrorSuccess) {
    task->complete_i(os::kErrorNetWriteFault);
  }
}

void CPackagedSyncTask::network_cb(void* context) {
  auto* task = static_cast<CPackagedSyncTask*>(context);
  const PartnerAsyncScsiRequest& request = *task->request_;
  // The request can fail in transport or be answered with a bad SCSI status; either fails the
  // copy.
  if (request.system_error != 0 || request.scsi.ScsiStatus != 0) {
    LogAlways("%s: Remote write failed: error = 0x%X, status = 0x%X, key = 0x%X, ad_key = 0x%X, "
              "ad_qualifier = 0x%X",
              "CPackagedSyncTask::network_cb", request.system_error, request.scsi.ScsiStatus,
              request.scsi.SenseInfo[2] & 0x0Fu, request.scsi.SenseInfo[12],
              request.scsi.SenseInfo[13]);
    task->complete_i(os::kErrorNetWriteFault);
    return;
  }
  task->complete_i(os::kErrorSuccess);
}

void CPackagedSyncTask::complete_i(uint32_t result) {
  SyncTaskEnd end;
  end.task = this;
  end.name = "CPackagedSyncTask::complete_i";
  end.mark_failure_line = kMarkFailure;
  end.first_sector = start_sector_;
  end.sectors = sectors_;
  end.failed = result != os::kErrorSuccess;
  // Only a failed local read is put down to the storage; running out of memory or a failed send
  // sets just the failed flag.
  end.storage_failed = result == os::kErrorIoDevice;
  EndSyncTaskRegion(device_, partner_, end);
  // Comes last: once pushed, the task may be taken and initialised for another region, so neither
  // this method nor its callers touch it afterwards.
  pool_->PushTask(this);
}

}  // namespace duplane
