/*
 * Turns a partner's request bytes into an internal SCSI command, hands it to the copy-offload
 * filter on the task's own thread and packs the outcome into a flat byte block. An Init call
 * parses and checks the request before the task is run; ExecuteTask then makes one filter call and
 * builds the result. The two populate phases share Finish for their fixed block, while the receive
 * task allocates a block sized to the data that came back. The filter pointer doubles as the mark
 * of a successful Init, so a task run without one fails instead of calling the filter.
 */
#include "mirror_plugin/tasks/token_tasks.h"

#include <cstring>
#include <new>

#include "mirror_plugin/tasks/task_helpers.h"

namespace duplane {
namespace {

constexpr size_t kRequestIdSize = 8;
constexpr uint32_t kNoMemory = 8;

// Assembles the value byte by byte, lowest byte first, so the source needs no alignment and the
// host's byte order doesn't matter: 00 02 00 00 gives 512.
uint32_t Read32(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

uint32_t NoFilter(CAsyncTaskCustom& task, const char* method) {
  LogAlways("%s: EXITing with failure, task isn't initialized!", method);
  task.SetStatusError(kTaskFailed, 87);
  return kTaskFailed;
}

}  // namespace

// Lays the block out as the filter's result in byte 0, the SCSI status in byte 1 and 18 bytes of
// sense from byte 2, 20 in all. The status turns to done last, after the block and its length are
// in place.
uint32_t CAsyncTaskTokenPhase::Finish(uint8_t filter_result, const CInternalScsiCommand& command) {
  result_[0] = filter_result;
  result_[1] = command.record().m_ScsiStatus;
  std::memcpy(result_ + 2, command.sense(), ssc::kFixedSenseLength);
  result_length_ = kTokenResultLength;
  SetStatusError(kTaskDone, 0);
  return 0;
}

CAsyncTaskPopulateTokenInit::CAsyncTaskPopulateTokenInit(uint64_t task_id)
    : CAsyncTaskTokenPhase(task_id, kTaskPopulateTokenInit) {}
// Stopped here and not only in a base class, because the thread's ExecuteTask uses filter_ and
// command_, which are destroyed as soon as this destructor ends.
CAsyncTaskPopulateTokenInit::~CAsyncTaskPopulateTokenInit() { Stop(); }

uint32_t CAsyncTaskPopulateTokenInit::Init(CHADeviceSscFilterExtendedCopyODX* filter,
                                           const uint8_t* request, size_t size) {
  static constexpr char kMethod[] = "CAsyncTaskPopulateTokenInit::Init";
  LV_ASSERT(filter != nullptr && "p_pHADeviceSscFilterExtendedCopyODX");
  LV_ASSERT(request != nullptr && "p_pPopulateTokenInit");
  // This minimum size has to be checked first: it keeps the subtraction below from wrapping and
  // the length field inside the request.
  if (filter == nullptr || request == nullptr ||
      size < kRequestIdSize + kSerializedDataOffset) {
    return InvalidTaskParameter(kMethod);
  }
  const uint8_t* command = request + kRequestIdSize;
  // With an offset of 48, a 72-byte request leaves 72 - 8 - 48 = 16 bytes of data, so a stated
  // length of 16 passes and 17 is refused.
  const size_t available = size - kRequestIdSize - kSerializedDataOffset;
  const uint32_t data_length = Read32(command + kSerializedDataLengthOffset);
  // The partner's lengths are checked against what it sent before anything is copied.
  if (data_length > available || data_length > kMaxForwardedData ||
      !command_.LoadSerialized(command, size - kRequestIdSize)) {
    return InvalidTaskParameter(kMethod);
  }
  std::memcpy(&request_id_, request, sizeof request_id_);
  ssc::LUMIVANE_SCSI_COMMAND& record = command_.record();
  if (data_length != 0) {
    if (!command_.AttachDataBuffer(data_length)) {
      LogAlways("%s: Unable to allocate a data memory buffer to execute the request.", kMethod);
      return kNoMemory;
    }
    std::memcpy(command_.buffer().used(), command + kSerializedDataOffset, data_length);
    // The record's own transfer length gives way to the number of bytes really copied, so the
    // filter sees a length that matches its buffer.
    record.m_DataTransferLength = data_length;
  } else {
    record.m_DataTransferLength = 0;
    record.m_DataBuffers.Count = 0;
    std::memset(&record.m_InlineBuffer, 0, sizeof record.m_InlineBuffer);
  }
  // Set last, so that an Init that failed on the way leaves a new task without a filter and
  // ExecuteTask ends it with error 87.
  filter_ = filter;
  return 0;
}

uint32_t CAsyncTaskPopulateTokenInit::ExecuteTask() {
  if (filter_ == nullptr) return NoFilter(*this, "CAsyncTaskPopulateTokenInit::ExecuteTask");
  // The filter call is an argument, so it has finished before Finish reads the status and sense it
  // left in command_.
  return Finish(filter_->onPopulateTokenInitFromPartner(&command_.record(), request_id_), command_);
}

CAsyncTaskPopulateTokenExec::CAsyncTaskPopulateTokenExec(uint64_t task_id)
    : CAsyncTaskTokenPhase(task_id, kTaskPopulateTokenExec) {}
CAsyncTaskPopulateTokenExec::~CAsyncTaskPopulateTokenExec() { Stop(); }

uint32_t CAsyncTaskPopulateTokenExec::Init(CHADeviceSscFilterExtendedCopyODX* filter,
                                           const uint8_t* request, size_t size) {
  LV_ASSERT(filter != nullptr && "p_pHADeviceSscFilterExtendedCopyODX");
  LV_ASSERT(request != nullptr && "p_pPopulateTokenExec");
  if (filter == nullptr || request == nullptr || size < sizeof request_id_) {
    return InvalidTaskParameter("CAsyncTaskPopulateTokenExec::Init");
  }
  // The id is 4 bytes here, against 8 in the first phase. No serialised command follows it, so
  // command_ is prepared locally for the filter to fill in.
  request_id_ = Read32(request);
  command_.UseOwnSenseArea();
  filter_ = filter;
  return 0;
}

uint32_t CAsyncTaskPopulateTokenExec::ExecuteTask() {
  if (filter_ == nullptr) return NoFilter(*this, "CAsyncTaskPopulateTokenExec::ExecuteTask");
  return Finish(filter_->onPopulateTokenExecFromPartner(&command_.record(), request_id_), command_);
}

CAsyncTaskReceiveRODTokenInfo::CAsyncTaskReceiveRODTokenInfo(uint64_t task_id)
    : CAsyncTaskCustom(task_id, kTaskReceiveRODTokenInfo) {}
CAsyncTaskReceiveRODTokenInfo::~CAsyncTaskReceiveRODTokenInfo() { Stop(); }

uint32_t CAsyncTaskReceiveRODTokenInfo::Init(CHADeviceSscFilterExtendedCopyODX* filter,
                                             const uint8_t* request, size_t size) {
  static constexpr char kMethod[] = "CAsyncTaskReceiveRODTokenInfo::Init";
  LV_ASSERT(filter != nullptr && "p_pHADeviceSscFilterExtendedCopyODX");
  LV_ASSERT(request != nullptr && "p_pReceiveRodTokenInformation");
  // The transfer length is the partner's figure and decides an allocation, so it is capped before
  // use: 16 MiB exactly is accepted, one byte more gives 87.
  if (filter == nullptr || request == nullptr || !command_.LoadSerialized(request, size) ||
      command_.record().m_DataTransferLength > kMaxForwardedData) {
    return InvalidTaskParameter(kMethod);
  }
  const uint32_t length = command_.record().m_DataTransferLength;
  if (length != 0) {
    if (!command_.AttachDataBuffer(length)) {
      LogAlways("%s: Unable to allocate a data memory buffer to execute the request.", kMethod);
      return kNoMemory;
    }
    // Bytes the filter leaves unwritten go back to the partner as zeros.
    std::memset(command_.buffer().used(), 0, length);
  }
  filter_ = filter;
  return 0;
}

uint32_t CAsyncTaskReceiveRODTokenInfo::ExecuteTask() {
  static constexpr char kMethod[] = "CAsyncTaskReceiveRODTokenInfo::ExecuteTask";
  if (filter_ == nullptr) return NoFilter(*this, kMethod);
  filter_->onReceiveRODTokenInfoFromPartner(&command_.record());
  // The data the command moved, never more than its buffer holds.
  uint32_t length = command_.record().m_DataTransferLength;
  // The filter may change the transfer length. If it lowers 512 to 4, only 4 bytes are returned
  // and the result is 27 bytes long; a value above the buffer size is cut to that size.
  if (length > command_.buffer().size()) length = command_.buffer().size();
  // The 23 bytes ahead of the data are 1 of status, 18 of sense and 4 of length. The allocation
  // returns null on failure, which ends the task with error 8 and no exception on its thread.
  result_.reset(new (std::nothrow) uint8_t[length + 23]);
  if (!result_) {
    LogAlways("%s: Unable to allocate the result of the request.", kMethod);
    SetStatusError(kTaskFailed, kNoMemory);
    return kTaskFailed;
  }
  result_[0] = command_.record().m_ScsiStatus;
  std::memcpy(result_.get() + 1, command_.sense(), ssc::kFixedSenseLength);
  // Copied bytewise because offset 19 is not aligned for a 32-bit store.
  std::memcpy(result_.get() + 19, &length, sizeof length);
  if (length != 0) std::memcpy(result_.get() + 23, command_.buffer().used(), length);
  result_length_ = length + 23;
  SetStatusError(kTaskDone, 0);
  return 0;
}

}  // namespace duplane
