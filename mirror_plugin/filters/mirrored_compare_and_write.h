// CHADeviceSscFilterCompareAndWrite: the compare-and-write filter of a mirrored device. Its block
// lock is the device's compare-and-write section held on all nodes at once, so at most one
// COMPARE AND WRITE of the device runs in the whole mirror; every block it adds, widens or leaves
// is announced to the partners, and each node keeps the partners' blocks in its own list as
// blocks that free themselves 30 s (of the current clock) after they arrived when the partner
// never leaves them. A node that comes back takes a partner's list over through the state
// buffer (version 1, little-endian, no padding): N (4 bytes), then N records of 32 bytes: start
// sector (signed 8), sector count (4), reference count (signed 4), block GUID (16, in memory
// form).
//
// The partner-driven operations and the export run on the threads that receive partner
// commands, while the partner that sent them holds the section; the import runs while this node
// holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "mirror_plugin/filters/compare_and_write.h"

namespace duplane {

// The notices of code 40.
inline constexpr uint32_t kCawActionAdd = 1;
inline constexpr uint32_t kCawActionReuse = 2;
inline constexpr uint32_t kCawActionLeave = 3;
inline constexpr size_t kCawStateHeaderSize = 4;
inline constexpr size_t kCawStateRecordSize = 32;

// What the mirrored device lends its compare-and-write filter.
class CompareAndWriteMirror {
 public:
  // Holds the compare-and-write section on every reachable node; the entry to leave with.
  virtual uint16_t EnterSection() = 0;
  virtual void LeaveSection(uint16_t entry) = 0;
  // Tells every partner of a block's action (the values at the time of the call).
  virtual void SendNotice(uint32_t action, const LockedBlockGuid& id, uint64_t start_sector,
                          uint32_t sector_count) = 0;

 protected:
  ~CompareAndWriteMirror() = default;
};

class CHADeviceSscFilterCompareAndWrite : public SscFilterCompareAndWrite {
 public:
  // A partner's block: frees itself when its timer fires while someone waits on it.
  class LockedBlockTimeoutable : public LockedBlock {
   public:
    using LockedBlock::LockedBlock;
    // Arms the timer once, 30 s from now: 0.
    uint32_t startTimer();
    void waitUntilBecomesFreeAndLockBlock() override;
    void unlockBlock() override;

   private:
    std::mutex timer_lock_;
    bool armed_ = false;      // guarded by timer_lock_
    uint32_t armed_at_ = 0;   // the tick when it was armed
  };

  // `mirror` null: a filter that only exports a state (an empty one).
  CHADeviceSscFilterCompareAndWrite(SscScsiCommandExecutorEx* executor,
                                    CompareAndWriteMirror* mirror);

  void lockLockedBlocks() override;
  void unlockLockedBlocks() override;
  void addNewLockedBlockNotify(LockedBlock* block) override;
  void reuseLockedBlockNotify(LockedBlock* block) override;
  void leaveLockedBlockNotify(LockedBlock* block) override;

  // The list into `buffer` of `*size` bytes: false for a missing argument, and for a buffer too
  // small, with the size it needs in `*size`. Bytes behind the records are 0.
  bool exportState_CMD_V1(uint8_t* buffer, uint32_t* size);
  // Appends the blocks of a state buffer of `size` bytes: false for a buffer that does not hold
  // its records (nothing is added then).
  bool importState_CMD_V1(const uint8_t* buffer, uint32_t size);

  void addLockedBlockFromPartner(const LockedBlockGuid& id, int64_t start_sector,
                                 uint32_t sector_count);
  void reuseLockedBlockFromPartner(const LockedBlockGuid& id, int64_t start_sector,
                                   uint32_t sector_count);
  void leaveLockedBlockFromPartner(const LockedBlockGuid& id);

 private:
  void Notify(uint32_t action, const LockedBlock& block);
  LockedBlock* FindById(const LockedBlockGuid& id, const char* method) const;
  // A partner's block appended with its timer running.
  void AppendPartnerBlock(const LockedBlockGuid& id, int64_t start_sector, uint32_t sector_count,
                          int32_t references);

  CompareAndWriteMirror* const mirror_;
  uint16_t entry_ = 0;  // of the section's last Enter, for its Leave; the section's holder's
};

}  // namespace duplane
