// The phases of a copy-offload token operation that a partner forwards: the first and the
// execution phase of POPULATE TOKEN and RECEIVE ROD TOKEN INFORMATION. Each carries the
// partner's command as a CInternalScsiCommand and leaves a result block for the partner's status
// query. Every length a partner sends is checked against what it sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "mirror_plugin/core/ha_odx_filter.h"
#include "mirror_plugin/runtime/async_task.h"
#include "mirror_plugin/runtime/internal_scsi_command.h"

namespace duplane {

// The largest data a partner's forwarded command may carry or ask for.
inline constexpr uint32_t kMaxForwardedData = 16u << 20;
inline constexpr uint32_t kTokenResultLength = 20;

// The two POPULATE TOKEN phases' result: the filter's result, the SCSI status and the sense.
class CAsyncTaskTokenPhase : public CAsyncTaskCustom {
 public:
  uint32_t GetResultLength() const override { return result_length_; }
  const void* GetResultData() const override { return result_length_ != 0 ? result_ : nullptr; }
  uint32_t GetResultType() const override { return 1; }

 protected:
  using CAsyncTaskCustom::CAsyncTaskCustom;
  // Keeps the phase's result and ends the task done.
  uint32_t Finish(uint8_t filter_result, const CInternalScsiCommand& command);

 private:
  uint8_t result_[kTokenResultLength] = {};
  uint32_t result_length_ = 0;
};

class CAsyncTaskPopulateTokenInit final : public CAsyncTaskTokenPhase {
 public:
  explicit CAsyncTaskPopulateTokenInit(uint64_t task_id);
  ~CAsyncTaskPopulateTokenInit() override;
  // `request` (`size` bytes): an 8-byte request id, the serialised command, its data length and
  // data. 0; 87 for a missing filter or request or a malformed one; 8 without memory.
  uint32_t Init(CHADeviceSscFilterExtendedCopyODX* filter, const uint8_t* request, size_t size);
  CInternalScsiCommand& command() { return command_; }

 protected:
  uint32_t ExecuteTask() override;

 private:
  CHADeviceSscFilterExtendedCopyODX* filter_ = nullptr;
  uint64_t request_id_ = 0;
  CInternalScsiCommand command_;
};

class CAsyncTaskPopulateTokenExec final : public CAsyncTaskTokenPhase {
 public:
  explicit CAsyncTaskPopulateTokenExec(uint64_t task_id);
  ~CAsyncTaskPopulateTokenExec() override;
  // `request`: the 32-bit request id.
  uint32_t Init(CHADeviceSscFilterExtendedCopyODX* filter, const uint8_t* request, size_t size);

 protected:
  uint32_t ExecuteTask() override;

 private:
  CHADeviceSscFilterExtendedCopyODX* filter_ = nullptr;
  uint32_t request_id_ = 0;
  CInternalScsiCommand command_;
};

class CAsyncTaskReceiveRODTokenInfo final : public CAsyncTaskCustom {
 public:
  explicit CAsyncTaskReceiveRODTokenInfo(uint64_t task_id);
  ~CAsyncTaskReceiveRODTokenInfo() override;
  // `request`: the serialised command without data; its transfer length becomes the buffer.
  uint32_t Init(CHADeviceSscFilterExtendedCopyODX* filter, const uint8_t* request, size_t size);

  uint32_t GetResultLength() const override { return result_length_; }
  const void* GetResultData() const override { return result_.get(); }
  uint32_t GetResultType() const override { return 1; }

 protected:
  uint32_t ExecuteTask() override;

 private:
  CHADeviceSscFilterExtendedCopyODX* filter_ = nullptr;
  CInternalScsiCommand command_;
  std::unique_ptr<uint8_t[]> result_;
  uint32_t result_length_ = 0;
};

}  // namespace duplane
