// SscFilterExtendedCopyODX: the extended copy filter with the token copy offload: POPULATE
// TOKEN, WRITE USING TOKEN and RECEIVE ROD TOKEN INFORMATION, run as token operations of the
// service's copy manager, and COPY OPERATION ABORT aimed at them. Since a token stands for data
// at a point in time, the filter watches every write of its device: a write counts as in flight
// from its before-hook to its after-hook and invalidates the RODs whose ranges it meets; a
// populate waits until the writes in flight have ended before it reads.
//
// Hooks run on the device's request threads, several at once; WaitExistingWritesCompleted on a
// populate's pool worker. A write is counted out only when it was counted in, so the count never
// goes below zero. The destructor waits until no counted write is in flight.
//
// The token operations' pool workers use the device: each holds the filter open while it runs,
// and CloseTokenOperations (the device's first step when it goes, and the destructor's) cancels
// the device's operations and waits for their workers, so that none outlives what it uses.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_set>

#include "mirror_plugin/copy_offload/extended_copy_filter.h"
#include "platform/os/sync.h"

namespace duplane {

class CCopyManager;
class CROD;

inline constexpr uint8_t kOpPartnerWrite = 0xF2;

class SscFilterExtendedCopyODX : public SscFilterExtendedCopy {
 public:
  SscFilterExtendedCopyODX(SscScsiCommandExecutorEx* executor, CCopyManager* manager);
  ~SscFilterExtendedCopyODX() override;

  uint32_t onBeforeExec(ssc::LUMIVANE_SCSI_COMMAND* command) override;
  void onAfterExec(ssc::LUMIVANE_SCSI_COMMAND* command) override;
  // The page with the ROD token limits of the device's size and the token commands: the size
  // given by SetDeviceSize, else the one the executor answers.
  void BuildXCopyVpdPage() override;
  // Serves page 0x8F; the page may be rebuilt meanwhile (a resize).
  bool onBeforeInquiry(ssc::LUMIVANE_SCSI_COMMAND* command) override;
  // The device's size in blocks and its block size, as it was made or resized: the page's limits
  // follow it, so the page is rebuilt.
  void SetDeviceSize(uint64_t capacity, uint32_t block_size);
  // COPY OPERATION ABORT of the CDB's list identifier: GOOD whether or not one was listed; 1.
  uint32_t CopyOperationAbort(ssc::LUMIVANE_SCSI_COMMAND* command) override;
  virtual uint32_t onPopulateToken(ssc::LUMIVANE_SCSI_COMMAND* command);
  virtual uint32_t onReceiveRODTokenInfo(ssc::LUMIVANE_SCSI_COMMAND* command);
  virtual uint32_t onWriteUsingToken(ssc::LUMIVANE_SCSI_COMMAND* command);
  // Counts a watched write in and invalidates the RODs it meets: 0 (the write goes on).
  virtual uint32_t onBeforeWrite(ssc::LUMIVANE_SCSI_COMMAND* command);
  // Counts out a write that onBeforeWrite counted in; any other passes.
  virtual void onAfterWrite(ssc::LUMIVANE_SCSI_COMMAND* command);
  // Returns once no counted write is in flight; writes that arrive meanwhile wait until then.
  // A `reading` ROD is watched from then on until EndRead, so that a write arriving while its
  // blocks are read still invalidates it.
  void WaitExistingWritesCompleted(CROD* reading = nullptr);
  void EndRead(CROD* reading);

  // A token operation's worker holds the filter while it runs: false once the filter is closing.
  bool EnterWorker();
  void LeaveWorker();
  // Refuses further workers, cancels the token operations of this device, takes out those
  // listed but never started, and returns once every worker has ended. Any thread but a worker.
  void CloseTokenOperations();
  int32_t workers_running();

  CCopyManager* copy_manager() const { return manager_; }
  int32_t writes_in_flight();

  // WRITE(6), WRITE(10), WRITE AND VERIFY(10), WRITE(16).
  static bool IsWatchedWrite(uint8_t opcode);
  // The blocks a watched write (or the partner write, read as WRITE(16)) covers.
  static void WrittenRange(const uint8_t* cdb, uint64_t* lba, uint64_t* count);

 protected:
  // Whether a write takes part in the count and the ROD check; all do here.
  virtual bool CountsWrite(const ssc::LUMIVANE_SCSI_COMMAND&) { return true; }
  // The read-capacity learning and INQUIRY adjustment of every completed command.
  void AfterAnyCommand(ssc::LUMIVANE_SCSI_COMMAND* command);

 private:
  CCopyManager* const manager_;
  std::mutex page_lock_;  // held while the page is built or served
  bool size_known_ = false;  // guarded by page_lock_
  uint64_t capacity_ = 0;    // guarded by page_lock_
  uint32_t size_block_ = 0;  // guarded by page_lock_
  std::mutex write_gate_;
  std::mutex count_lock_;
  int32_t writes_ = 0;  // guarded by count_lock_
  std::unordered_set<const ssc::LUMIVANE_SCSI_COMMAND*> counted_;  // guarded by count_lock_
  std::unordered_set<CROD*> reading_;  // guarded by count_lock_
  os::Event no_writes_{os::EventReset::kManual, true};
  std::mutex worker_lock_;
  int32_t workers_ = 0;   // guarded by worker_lock_
  bool closing_ = false;  // guarded by worker_lock_
  os::Event no_workers_{os::EventReset::kManual, true};
};

}  // namespace duplane
