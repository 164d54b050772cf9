// CPopulateTokenOperation: one POPULATE TOKEN. Validation reads the parameter list and makes the
// ROD of the requested ranges; the execution reads them into it on a pool worker, once the
// writes in flight on the device have ended, and registers the ROD with the copy manager when
// every requested block was read, so that its token stands for exactly the requested ranges.
// The mirrored device derives its own (validation on the partners, their reads beside ours).
// Validation and Execute run on the command's request thread; Cancel and the counters on any.
#pragma once

#include <atomic>
#include <cstdint>

#include "mirror_plugin/copy_offload/token_operation.h"

namespace duplane {

class CCopyROD;
class SscFilterExtendedCopyODX;

inline constexpr uint8_t kServiceActionPopulateToken = 0x10;
inline constexpr uint32_t kRodTokenDescriptorSize = 514;

class CPopulateTokenOperation : public CTokenOperation {
 public:
  CPopulateTokenOperation(ssc::LUMIVANE_SCSI_COMMAND* command, SscFilterExtendedCopyODX* filter,
                          SscScsiCommandExecutorEx* executor, CCopyManager* manager,
                          uint64_t rod_unique_id);

  // 0: listed with status 10h and a ROD ready to read; 1: the command is answered.
  uint32_t InitializeAndValidate() override;
  uint32_t GetId() override { return m_ulOperationId; }
  uint32_t GetStatus() override { return status_.load(); }
  // 1 with IMMED (answered GOOD now), 2 when the worker answers; 1 with NOT READY when no worker
  // can be had.
  uint32_t Execute() override;
  void Cancel() override;
  uint64_t GetTransferCount() override;
  uint32_t GetOperationCounter() override;
  // The ROD token descriptor (2 reserved bytes, the 512-byte token): 0, or 122 with the needed
  // size in `*length` when it is shorter.
  uint32_t GetDescriptor(uint8_t* buffer, uint32_t* length) override;
  // 514 once the read has ended (01h or 03h), else 0.
  uint32_t GetDescriptorSize() override;
  uint8_t GetServiceAction() override { return kServiceActionPopulateToken; }
  // The work the pool worker does: the read, then the client's answer unless IMMED; gives back
  // the execution's reference.
  virtual uint32_t copyOperationWorker();

  void SetStatus(uint32_t status) { status_.store(status); }
  bool immediate() const { return m_bImmed; }
  uint64_t rod_unique_id() const { return rod_unique_id_; }
  CCopyROD* rod() const { return rod_; }

 protected:
  ~CPopulateTokenOperation() override;
  // Waits for the writes in flight, reads the ranges into the ROD and registers it when every
  // block came: the final status.
  void ExecuteInternal();
  // Queues copyOperationWorker on the pool: false when it could not be queued.
  bool QueueWorker();
  SscFilterExtendedCopyODX* odx_filter() const { return odx_filter_; }

 private:
  SscFilterExtendedCopyODX* const odx_filter_;
  uint32_t m_ulOperationId = 0;
  bool m_bImmed = false;
  std::atomic<uint32_t> status_{0};
  CCopyROD* rod_ = nullptr;
  uint64_t requested_blocks_ = 0;
  const uint64_t rod_unique_id_;
};

}  // namespace duplane
