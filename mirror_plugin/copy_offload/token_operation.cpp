#include "mirror_plugin/copy_offload/token_operation.h"

#include <algorithm>
#include <limits>

#include "mirror_plugin/copy_offload/extended_copy_filter.h"
#include "mirror_plugin/copy_offload/odx_filter.h"
#include "mirror_plugin/copy_offload/token_parameters.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/thread_pool.h"

namespace duplane {

CTokenOperation::CTokenOperation(ssc::LUMIVANE_SCSI_COMMAND* command,
                                 SscFilterExtendedCopyODX* filter,
                                 SscScsiCommandExecutorEx* executor, CCopyManager* manager)
    : manager_(manager), filter_(filter), m_pSsc(command), m_pExecutorEx(executor) {}

CTokenOperation::~CTokenOperation() {
  LogDetail("%s: this = 0x%p", "CTokenOperation::~CTokenOperation", static_cast<void*>(this));
}

bool CTokenOperation::QueueOnPool(std::function<void()> work) {
  // The work may delete the operation: only the copied pointer is used after it.
  SscFilterExtendedCopyODX* const filter = filter_;
  if (filter != nullptr && !filter->EnterWorker()) return false;
  const bool queued = os::QueueWorkItem([filter, work = std::move(work)] {
    work();
    if (filter != nullptr) filter->LeaveWorker();
  });
  if (!queued && filter != nullptr) filter->LeaveWorker();
  return queued;
}

void CTokenOperation::AnswerClient() {
  const uint32_t status = GetStatus();
  if (status == kCopyTerminated) {
    SscScsi_SetSenseData(m_pSsc, kSenseCopyAborted, kAscCommandsCleared,
                         kAscqCommandsClearedByDevice);
  } else if (status == kCopyCompleted) {
    SetGood(m_pSsc);
  } else {
    const auto transferred = static_cast<uint32_t>(std::min<uint64_t>(
        GetTransferCount(), std::numeric_limits<uint32_t>::max()));
    uint8_t sense[ssc::kFixedSenseLength] = {};
    SscPort_BuildErrorSenseBufferWithInfoField(sense, kSenseCopyAborted, transferred);
    sense[0] |= 0x80;  // VALID: the INFORMATION field holds the count
    SscScsi_CopySenseData(m_pSsc, sense, sizeof sense);
  }
}

bool CTokenOperation::IsExpired() {
  const uint32_t finished = completion_tick_.load();
  if (finished == 0) return false;
  return os::TickElapsed(finished, os::TickCount()) > kFinishedOperationLifetimeMs;
}

void CTokenOperation::UpdateCompletionTime() {
  // 0 means "not finished": a finish at tick 0 counts from tick 1.
  const uint32_t now = os::TickCount();
  completion_tick_.store(now != 0 ? now : 1);
}

int32_t CTokenOperation::Reference() {
  const int32_t count = iRef.fetch_add(1) + 1;
  if (count <= 1) LogAssertFailed("TokenOperation", __LINE__, "iRef > 1");
  LogDetail("%s: iRef = %d", "CTokenOperation::Reference", count);
  return count;
}

int32_t CTokenOperation::Dereference() {
  const int32_t old = iRef.fetch_sub(1);
  const int32_t count = old - 1;
  if (count < 0) LogAssertFailed("TokenOperation", __LINE__, "iRef >= 0");
  LogDetail("%s: iRef = %d", "CTokenOperation::Dereference", count);
  if (old == 1) delete this;
  return count;
}

int32_t CTokenOperation::GetRefCount() {
  const int32_t count = iRef.load();
  LogDetail("%s: iRef = %d", "CTokenOperation::GetRefCount", count);
  return count;
}

}  // namespace duplane
