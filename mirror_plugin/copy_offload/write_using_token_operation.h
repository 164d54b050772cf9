// CWriteUsingTokenOperation: one WRITE USING TOKEN. Validation reads the parameter list and
// finds the ROD the token names (or takes the block device zero token); the execution writes the
// ROD's data from the given offset, or zeros, to the listed ranges with WRITE(16) commands on a
// pool worker, through the device's own path so that its filters see ordinary writes.
// Validation and Execute run on the command's request thread; Cancel and the counters on any.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "mirror_plugin/copy_offload/rod.h"
#include "mirror_plugin/copy_offload/token_operation.h"
#include "platform/os/sync.h"

namespace duplane {

inline constexpr uint8_t kServiceActionWriteUsingToken = 0x11;

class CWriteUsingTokenOperation final : public CTokenOperation {
 public:
  CWriteUsingTokenOperation(ssc::LUMIVANE_SCSI_COMMAND* command,
                            SscFilterExtendedCopyODX* filter, SscScsiCommandExecutorEx* executor,
                            CCopyManager* manager);

  // 0: listed with status 10h; 1: the command is answered.
  uint32_t InitializeAndValidate() override;
  uint32_t GetId() override { return m_ulOperationId; }
  uint32_t GetStatus() override { return status_.load(); }
  // 1 with IMMED (answered GOOD now) or when the copy ran on this thread, 2 when the worker
  // answers.
  uint32_t Execute() override;
  uint64_t GetTransferCount() override { return transfer_count_.load(); }
  uint32_t GetOperationCounter() override { return operation_counter_.load(); }
  uint32_t GetDescriptor(uint8_t*, uint32_t*) override { return 0; }
  uint32_t GetDescriptorSize() override { return 0; }
  uint8_t GetServiceAction() override { return kServiceActionWriteUsingToken; }

  // Signalled when the worker stopped for a cancel.
  os::Event& cancel_event() { return cancel_event_; }

 private:
  ~CWriteUsingTokenOperation() override;
  void copyOperationWorker();
  // Writes the ranges: the final status.
  void ExecuteInternal();
  // Lets go of the ROD (marked for deletion first when asked).
  void ReleaseRod();

  uint32_t m_ulOperationId = 0;
  bool m_bImmed = false;
  bool m_bDelTkn = false;
  uint64_t m_ullOffsetIntoRODInSectors = 0;
  uint8_t token_[kRodTokenSize] = {};
  CCopyROD* rod_ = nullptr;  // one reference and one using reference while held
  std::atomic<uint32_t> status_{0};
  std::vector<RangeDescriptor> ranges_;
  std::atomic<uint64_t> transfer_count_{0};
  std::atomic<uint32_t> operation_counter_{0};
  uint32_t m_RODTokenType = 0;
  os::Event cancel_event_{os::EventReset::kManual, false};
};

}  // namespace duplane
