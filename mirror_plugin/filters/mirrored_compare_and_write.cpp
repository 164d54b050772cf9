/*
 * Keeps the list of running COMPARE AND WRITE ranges the same on each node of a mirror. A local
 * command enters the mirror-wide section first and the base filter's own lock second, and what it
 * then does to a block goes out as an add, reuse or leave notice. On the receiving side the same
 * three actions arrive as the FromPartner calls, which find the block by its GUID and repeat the
 * change on a local copy. Such a copy carries a deadline, checked only by a thread that waits on
 * it, so no timer thread exists.
 */
#include "mirror_plugin/filters/mirrored_compare_and_write.h"

#include <cstring>

#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/waitable.h"

namespace duplane {
namespace {

constexpr uint32_t kPartnerBlockLifetimeMs = 30000;

bool SameId(const LockedBlockGuid& a, const LockedBlockGuid& b) {
  return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
         std::memcmp(a.data4, b.data4, sizeof a.data4) == 0;
}

}  // namespace

uint32_t CHADeviceSscFilterCompareAndWrite::LockedBlockTimeoutable::startTimer() {
  std::lock_guard hold(timer_lock_);
  armed_ = true;
  armed_at_ = os::TickCount();
  return 0;
}

// The deadline runs from arming, not from the start of the wait: a block armed at tick 1000 and
// waited for at tick 11000 gives a limit of 20000 ms. Once the block is unlocked or has expired,
// armed_ is false and later waits have no limit.
void CHADeviceSscFilterCompareAndWrite::LockedBlockTimeoutable::waitUntilBecomesFreeAndLockBlock() {
  static const char kName[] =
      "CHADeviceSscFilterCompareAndWrite::LockedBlockTimeoutable::waitUntilBecomesFreeAndLockBlock";
  uint32_t limit = os::kInfinite;
  {
    std::lock_guard hold(timer_lock_);
    if (armed_) {
      // Unsigned subtraction stays right when the tick counter wraps: armed at 0xFFFFFF00 and read
      // at 0x100 gives 0x200, or 512 ms.
      const uint32_t elapsed = os::TickCount() - armed_at_;
      limit = elapsed >= kPartnerBlockLifetimeMs ? 0 : kPartnerBlockLifetimeMs - elapsed;
    }
  }
  // With a limit of 0 this still tests the event, so an unlock that was already signalled wins
  // over an expired deadline.
  if (os::WaitForOne(event_, limit) == os::kWaitObject0) return;
  {
    // armed_ is read again because an unlock may have come between the end of the wait and this
    // lock. Clearing it here means the announcement's reference is dropped by one expired wait
    // only. The waiter holds a reference of its own, so the release below does not delete the
    // block under it.
    std::lock_guard hold(timer_lock_);
    if (!armed_) return;  // unlocked as the time ran out: the event stays set for the next wait
    armed_ = false;       // a timer that fired is taken by the wait that saw it
  }
  LogAlways("%s: for block(id  %08X%04X%04X%llX, start sector 0x%llX, sectors 0x%X) timeout "
            "occurred!",
            kName, id.data1, id.data2, id.data3, static_cast<unsigned long long>(GuidTail(id)),
            static_cast<unsigned long long>(start_sector), sector_count);
  // The reference of the partner's announcement, which never came to leave it.
  LockedBlock::release(this);
}

// The timer is disarmed before the event is set. In the other order, a wait that ran out in
// between would take the block for expired although its holder had just unlocked it.
void CHADeviceSscFilterCompareAndWrite::LockedBlockTimeoutable::unlockBlock() {
  {
    std::lock_guard hold(timer_lock_);
    armed_ = false;
  }
  LockedBlock::unlockBlock();
}

CHADeviceSscFilterCompareAndWrite::CHADeviceSscFilterCompareAndWrite(
    SscScsiCommandExecutorEx* executor, CompareAndWriteMirror* mirror)
    : SscFilterCompareAndWrite(executor), mirror_(mirror) {}

// The entry is kept in a local until the base lock is held, because entry_ is shared by all
// commands of this filter and belongs to the one that holds the section. Without a mirror the
// entry is 0 and only the local lock is taken.
void CHADeviceSscFilterCompareAndWrite::lockLockedBlocks() {
  const uint16_t entry = mirror_ != nullptr ? mirror_->EnterSection() : 0;
  SscFilterCompareAndWrite::lockLockedBlocks();  // this node's commands, one at a time
  entry_ = entry;
}

// Releases in the reverse order of locking. entry_ is copied first, since the next local command
// may overwrite it as soon as the base lock is free.
void CHADeviceSscFilterCompareAndWrite::unlockLockedBlocks() {
  const uint16_t entry = entry_;
  SscFilterCompareAndWrite::unlockLockedBlocks();
  if (mirror_ != nullptr) mirror_->LeaveSection(entry);
}

void CHADeviceSscFilterCompareAndWrite::Notify(uint32_t action, const LockedBlock& block) {
  if (mirror_ == nullptr) return;
  mirror_->SendNotice(action, block.id, static_cast<uint64_t>(block.start_sector),
                      block.sector_count);
}

void CHADeviceSscFilterCompareAndWrite::addNewLockedBlockNotify(LockedBlock* block) {
  Notify(kCawActionAdd, *block);
}

void CHADeviceSscFilterCompareAndWrite::reuseLockedBlockNotify(LockedBlock* block) {
  Notify(kCawActionReuse, *block);
}

void CHADeviceSscFilterCompareAndWrite::leaveLockedBlockNotify(LockedBlock* block) {
  Notify(kCawActionLeave, *block);
}

void CHADeviceSscFilterCompareAndWrite::AppendPartnerBlock(const LockedBlockGuid& id,
                                                           int64_t start_sector,
                                                           uint32_t sector_count,
                                                           int32_t references) {
  // The list takes ownership through the reference count, which is set before Append so that
  // whoever finds the block sees the right number of users.
  auto* block = new LockedBlockTimeoutable(id, start_sector, sector_count);
  block->reference_count.store(references);
  blocks_.Append(block);
  block->startTimer();
}

void CHADeviceSscFilterCompareAndWrite::addLockedBlockFromPartner(const LockedBlockGuid& id,
                                                                  int64_t start_sector,
                                                                  uint32_t sector_count) {
  static const char kName[] = "CHADeviceSscFilterCompareAndWrite::addLockedBlockFromPartner";
  LogDetail("%s: enter for block id %08X%04X%04X%llX, start sector 0x%llx, sectors 0x%x", kName,
            id.data1, id.data2, id.data3, static_cast<unsigned long long>(GuidTail(id)),
            static_cast<unsigned long long>(start_sector), sector_count);
  // An intersecting block is only reported here. The new one is appended regardless, since the
  // partner's later reuse and leave notices look it up by its id.
  blocks_.ForEach([&](const LockedBlock& other) {
    if (!other.Intersects(start_sector, sector_count)) return;
    LogAlways(
        "%s: Something is going wrong: Interception exists, but it should not be!Current block "
        "(id %08X%04X%04X%llX, start sector 0x%llx, sectors 0x%x),other block (id "
        "%08X%04X%04X%llX, start sector 0x%llx, sectors 0x%x).",
        kName, id.data1, id.data2, id.data3, static_cast<unsigned long long>(GuidTail(id)),
        static_cast<unsigned long long>(start_sector), sector_count, other.id.data1,
        other.id.data2, other.id.data3, static_cast<unsigned long long>(GuidTail(other.id)),
        static_cast<unsigned long long>(other.start_sector), other.sector_count);
  });
  AppendPartnerBlock(id, start_sector, sector_count, 1);
}

// Matches on the id alone, because a reuse notice may have changed the range since the block was
// added. Null is an expected result that callers must handle; it is logged under the caller's
// name.
LockedBlock* CHADeviceSscFilterCompareAndWrite::FindById(const LockedBlockGuid& id,
                                                          const char* method) const {
  LockedBlock* block =
      blocks_.Find([&](const LockedBlock& listed) { return SameId(listed.id, id); });
  if (block == nullptr) {
    LogAlways("%s: Block with Id = %08X%04X%04X%llX wasn't found!!!", method, id.data1, id.data2,
              id.data3, static_cast<unsigned long long>(GuidTail(id)));
  }
  return block;
}

void CHADeviceSscFilterCompareAndWrite::reuseLockedBlockFromPartner(const LockedBlockGuid& id,
                                                                    int64_t start_sector,
                                                                    uint32_t sector_count) {
  static const char kName[] = "CHADeviceSscFilterCompareAndWrite::reuseLockedBlockFromPartner";
  LogDetail("%s: enter for block id %08X%04X%04X%llX, start sector 0x%llx, sectors 0x%x", kName,
            id.data1, id.data2, id.data3, static_cast<unsigned long long>(GuidTail(id)),
            static_cast<unsigned long long>(start_sector), sector_count);
  LockedBlock* block = FindById(id, kName);
  if (block == nullptr) return;
  // One more command on the partner now uses the block, so it needs its own reference here, to be
  // dropped by its own leave notice. The range is replaced by the one in the notice, not merged
  // with it.
  LockedBlock::addRef(block);
  block->start_sector = start_sector;
  block->sector_count = sector_count;
}

void CHADeviceSscFilterCompareAndWrite::leaveLockedBlockFromPartner(const LockedBlockGuid& id) {
  static const char kName[] = "CHADeviceSscFilterCompareAndWrite::leaveLockedBlockFromPartner";
  LogDetail("%s: enter for block id %08X%04X%04X%llX.", kName, id.data1, id.data2, id.data3,
            static_cast<unsigned long long>(GuidTail(id)));
  LockedBlock* block = FindById(id, kName);
  if (block == nullptr) return;
  // The unlock must come before the release: the release may drop the last reference and delete
  // the block, while waiters hold references that keep it alive.
  block->unlockBlock();
  LockedBlock::release(block);
}

}  // namespace duplane
