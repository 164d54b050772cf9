/*
 * Runs two background jobs on objects handed over by Init. The metadata task polls the storage
 * until it is no longer becoming ready, then turns away a bad status or a read-only device before
 * it initialises the snapshot metadata. The reset task makes a single ForceLeave call on the
 * shared section. Both record their outcome through SetStatusError before ExecuteTask returns,
 * with 87 as the error when Init stored nothing.
 */
#include "mirror_plugin/tasks/storage_tasks.h"

#include "mirror_plugin/tasks/task_helpers.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {
namespace {

constexpr uint32_t kCancelled = 1223;

// True for sense key NOT READY with additional code 04h/01h, a unit in the process of becoming
// ready. The sense is read in fixed format: the key in the low four bits of byte 2, the code and
// its qualifier in bytes 12 and 13.
bool BecomingReady(uint8_t status, const uint8_t* sense) {
  return status == ssc::kScsiCheckCondition && (sense[2] & 0x0F) == 0x02 && sense[12] == 0x04 &&
         sense[13] == 0x01;
}

}  // namespace

CAsyncTaskSnapshotsMetaData::CAsyncTaskSnapshotsMetaData()
    : CAsyncTaskCustom(0, kTaskSnapshotsMetaData) {}
// Stop is called here because ExecuteTask uses this class's members, which are gone by the time
// the base destructor runs.
CAsyncTaskSnapshotsMetaData::~CAsyncTaskSnapshotsMetaData() { Stop(); }

uint32_t CAsyncTaskSnapshotsMetaData::Init(CHAStorageDevice* storage) {
  if (storage == nullptr) return InvalidTaskParameter("CAsyncTaskSnapshotsMetaData::Init");
  storage_ = storage;
  return 0;
}

uint32_t CAsyncTaskSnapshotsMetaData::Fail(uint32_t error) {
  LogAlways("%s: Initialization snapshot meta data task for underlying storage has failed, error "
            "code 0x%x!",
            "CAsyncTaskSnapshotsMetaData::ExecuteTask", error);
  SetStatusError(kTaskFailed, error);
  return kTaskFailed;
}

uint32_t CAsyncTaskSnapshotsMetaData::ExecuteTask() {
  static constexpr char kMethod[] = "CAsyncTaskSnapshotsMetaData::ExecuteTask";
  if (storage_ == nullptr) {
    LogAlways("%s: EXITing with failure, task isn't initialized!", kMethod);
    SetStatusError(kTaskFailed, 87);
    return kTaskFailed;
  }
  uint8_t status = 0;
  uint8_t sense[ssc::kFixedSenseLength] = {};
  // No count bounds the polling: it ends on a nonzero return, on another status or sense, or on
  // the stop event.
  for (;;) {
    if (const uint32_t error = storage_->SendTestUnitReadyCommand(&status, sense); error != 0) {
      return Fail(error);
    }
    if (!BecomingReady(status, sense)) break;
    // The wait doubles as the pause between polls; a stop cuts it short and is recorded as 1223.
    if (os::WaitForOne(*stop_event(), kBecomingReadyRetryMs) == os::kWaitObject0) {
      return Fail(kCancelled);
    }
  }
  if (status != ssc::kScsiGood) {
    LogAlways("%s: Underlying storage device returned bad status for test unit ready command!",
              kMethod);
    return Fail(kTaskFailed);
  }
  if (storage_->IsReadOnly()) {
    LogAlways("%s: Underlying storage device is ready but read-only! We can't initialize "
              "snapshots meta data",
              kMethod);
    return Fail(kTaskFailed);
  }
  if (const uint32_t error = storage_->InitializeSnapshotsMetaData(); error != 0) {
    LogAlways("%s: Initialization snapshot meta data for underlying storage has failed, error "
              "code 0x%x!",
              kMethod, error);
    // The storage's own code is only logged above; the task records kTaskFailed.
    return Fail(kTaskFailed);
  }
  SetStatusError(kTaskDone, 0);
  return 0;
}

CAsyncTaskResetState::CAsyncTaskResetState() : CAsyncTaskCustom(0, kTaskResetState) {}
CAsyncTaskResetState::~CAsyncTaskResetState() { Stop(); }

uint32_t CAsyncTaskResetState::Init(CDistributedCriticalSection* section) {
  if (section == nullptr) return InvalidTaskParameter("CAsyncTaskResetState::Init");
  section_ = section;
  return 0;
}

uint32_t CAsyncTaskResetState::ExecuteTask() {
  if (section_ == nullptr) {
    LogAlways("%s: EXITing with failure, task isn't initialized!", "CAsyncTaskResetState::ExecuteTask");
    SetStatusError(kTaskFailed, 87);
    return kTaskFailed;
  }
  // A device that closes first leaves the partners' copies to their own time-out.
  if (!section_->ForceLeave()) {
    SetStatusError(kTaskFailed, os::kErrorCancelled);
    return kTaskFailed;
  }
  SetStatusError(kTaskDone, 0);
  return 0;
}

}  // namespace duplane
