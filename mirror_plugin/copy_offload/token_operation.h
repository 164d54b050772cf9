// CTokenOperation: what the two token copies that a client starts with a list identifier share
// (POPULATE TOKEN and WRITE USING TOKEN): the command that started it, the objects it works with,
// a reference count that decides its lifetime, the time it finished (it expires 60 s later), a
// deletion mark and a cancel flag. The copy manager keeps the live operations; the derived
// operations supply the work. Reference, Dereference and the flags may be used from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/os/sync.h"
#include "platform/storage_service/plugin_api/scsi_command.h"

namespace duplane {

class CCopyManager;
class SscScsiCommandExecutorEx;
class SscFilterExtendedCopyODX;

// Copy operation statuses of RECEIVE ROD TOKEN INFORMATION.
inline constexpr uint32_t kCopyCompleted = 0x01;
inline constexpr uint32_t kCopyCompletedPartially = 0x03;
inline constexpr uint32_t kCopyInProgress = 0x10;
inline constexpr uint32_t kCopyInForeground = 0x11;
inline constexpr uint32_t kCopyInBackground = 0x12;
inline constexpr uint32_t kCopyTerminated = 0x60;
// What InitializeAndValidate and Execute answer.
inline constexpr uint32_t kTokenGoOn = 0;
inline constexpr uint32_t kTokenFinished = 1;
inline constexpr uint32_t kTokenLater = 2;
inline constexpr uint32_t kFinishedOperationLifetimeMs = 60000;

class CTokenOperation {
 public:
  // Count 1, nothing finished, marked or cancelled.
  CTokenOperation(ssc::LUMIVANE_SCSI_COMMAND* command, SscFilterExtendedCopyODX* filter,
                  SscScsiCommandExecutorEx* executor, CCopyManager* manager);
  CTokenOperation(const CTokenOperation&) = delete;
  CTokenOperation& operator=(const CTokenOperation&) = delete;

  virtual uint32_t InitializeAndValidate() = 0;
  virtual uint32_t GetId() = 0;
  virtual uint32_t GetStatus() = 0;
  virtual uint32_t Execute() = 0;
  virtual void Cancel() {
    cancelled_.store(true);
    cancel_signal_.Set();
  }
  virtual uint64_t GetTransferCount() = 0;
  virtual uint32_t GetOperationCounter() = 0;
  virtual uint32_t GetDescriptor(uint8_t* buffer, uint32_t* length) = 0;
  virtual uint32_t GetDescriptorSize() = 0;
  virtual uint8_t GetServiceAction() = 0;
  // True once 60000 ms have passed since it finished (one wrap of the tick allowed); never
  // before it finished.
  virtual bool IsExpired();
  virtual void UpdateCompletionTime();
  virtual int32_t Reference();
  // The last reference deletes the operation.
  virtual int32_t Dereference();
  virtual int32_t GetRefCount();
  virtual void MarkForDeletion() { marked_.store(true); }
  virtual bool IsMarkedForDeletion() { return marked_.load(); }

  bool IsCancelled() const { return cancelled_.load(); }
  // Set once the operation is cancelled, for waits that must end with it.
  os::Waitable& cancel_signal() { return cancel_signal_; }
  // The command the operation now answers (a partner's phases hand it a command of their own).
  void SetSsc(ssc::LUMIVANE_SCSI_COMMAND* command) { m_pSsc = command; }
  ssc::LUMIVANE_SCSI_COMMAND* Ssc() const { return m_pSsc; }
  // The device the operation reads or writes.
  const SscScsiCommandExecutorEx* Executor() const { return m_pExecutorEx; }

 protected:
  virtual ~CTokenOperation();
  // Runs `work` on a pool worker while the filter that made the operation is held open, so that
  // its device cannot go while the worker still uses it: false, nothing queued, when the pool
  // refuses or the filter is closing.
  bool QueueOnPool(std::function<void()> work);
  // Answers the client's command from the finished status: GOOD when it completed, COPY ABORTED
  // 2Fh/02h when it was cancelled, and COPY ABORTED with the blocks transferred in the sense's
  // INFORMATION when it ended part-way, so that a client that never asks RRTI still sees it fail.
  void AnswerClient();

  CCopyManager* const manager_;
  SscFilterExtendedCopyODX* const filter_;
  ssc::LUMIVANE_SCSI_COMMAND* m_pSsc;
  SscScsiCommandExecutorEx* const m_pExecutorEx;

 private:
  std::atomic<uint32_t> completion_tick_{0};
  std::atomic<int32_t> iRef{1};
  std::atomic<bool> marked_{false};
  std::atomic<bool> cancelled_{false};
  os::Event cancel_signal_{os::EventReset::kManual, false};
};

}  // namespace duplane
