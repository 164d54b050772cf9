// SscFilterCompareAndWrite: carries out COMPARE AND WRITE (0x89) for a LUN that cannot do it
// itself. It reads the addressed blocks with an ordinary READ, compares them with the verify half
// of the client's data and, when they match, writes the other half with an ordinary WRITE, both
// through the executor as commands of the client's session. While one runs, its blocks are held
// in the filter's list, and the filter's lock is held from the list check to the end, so one
// filter runs its COMPARE AND WRITE commands one at a time. After an INQUIRY for the Block Limits
// page it makes sure the answer announces a maximum compare-and-write length, and refuses a
// COMPARE AND WRITE of more blocks than the last answer announced.
//
// The lock and the three notices are virtual: the mirrored device's filter holds the lock on all
// nodes and tells the partners of every block. Hooks may run on any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "mirror_plugin/filters/locked_block.h"
#include "mirror_plugin/filters/ssc_filter.h"
#include "mirror_plugin/runtime/locks.h"

namespace duplane {

class SscFilterCompareAndWrite : public SscFilter {
 public:
  explicit SscFilterCompareAndWrite(SscScsiCommandExecutorEx* executor);
  ~SscFilterCompareAndWrite() override = default;

  // COMPARE AND WRITE is always answered here (1); every other command is not the filter's (0).
  uint32_t onBeforeExec(ssc::LUMIVANE_SCSI_COMMAND* command) override;
  // The Block Limits patch after an INQUIRY that did not end in a UNIT ATTENTION.
  void onAfterExec(ssc::LUMIVANE_SCSI_COMMAND* command) override;
  // True when the LUN refuses a COMPARE AND WRITE of 0 blocks, so the filter must emulate it.
  bool isActive() override;

  virtual void lockLockedBlocks();
  virtual void unlockLockedBlocks();
  virtual void addNewLockedBlockNotify(LockedBlock*) {}
  virtual void reuseLockedBlockNotify(LockedBlock*) {}
  virtual void leaveLockedBlockNotify(LockedBlock*) {}

  size_t LockedBlockCount() const { return blocks_.size(); }

 protected:
  uint32_t onBeforeCAW(ssc::LUMIVANE_SCSI_COMMAND* command);
  void onAfterInquiry(ssc::LUMIVANE_SCSI_COMMAND* command);

  LockedBlockList blocks_;

 private:
  // The block this command holds: the first intersecting one, widened and waited for, or a new
  // one; null (with the command answered) when none could be made.
  LockedBlock* TakeBlock(ssc::LUMIVANE_SCSI_COMMAND* command, int64_t lba, uint32_t count);
  // The READ, compare and WRITE of a held block; answers the command.
  void CompareAndWrite(ssc::LUMIVANE_SCSI_COMMAND* command, uint64_t lba, uint32_t count,
                       uint32_t half);
  // The logical block size of the LUN, asked once; 0 when the LUN does not tell.
  uint32_t BlockSize();

  CountingCriticalSection lock_;
  std::atomic<uint8_t> device_type_{0x1F};  // of the last INQUIRY answer; unknown at first
  std::atomic<uint32_t> block_size_{0};
  // The MAXIMUM COMPARE AND WRITE LENGTH that the Block Limits page announces: longer commands
  // are refused as the initiators were told.
  std::atomic<uint8_t> maximum_blocks_;
};

}  // namespace duplane
