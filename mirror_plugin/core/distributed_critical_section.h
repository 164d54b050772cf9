// CDistributedCriticalSection: an operation of a mirrored device made exclusive across all its
// nodes. Each node holds its own copy of every section, known by a 16-bit id that is the same on
// all nodes. Entering takes the section locally, then asks every partner (through its sharer) to
// record an entry for this node; a partner accepts only while no other node owns its copy. A
// node that misses a reachable partner's acceptance withdraws and retries after a random sleep;
// an unreachable partner is passed over, and its copy is freed by its own expiry check.
//
// Enter, Leave and the receiver side may be called from any thread at once. The thread that
// entered holds the section until its Leave; it may enter again (each Enter needs its Leave).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "mirror_plugin/runtime/locks.h"

namespace os {
class Event;
class Waitable;
}

namespace duplane {

class CAsyncTaskResetState;

// The lock commands and their answers (the receiver's 4 says the section id is not mapped).
inline constexpr uint32_t DIST_CRIT_SECTION_COMMAND_ID_ENTER = 1;
inline constexpr uint32_t DIST_CRIT_SECTION_COMMAND_ID_LEAVE = 2;
inline constexpr uint32_t DIST_CRIT_SECTION_COMMAND_ID_TIMEOUT_NOTIFY = 3;
inline constexpr uint32_t DIST_CRIT_SECTION_COMMAND_ID_FORCE_LEAVE = 4;
inline constexpr uint32_t kDistributedAccepted = 1;
inline constexpr uint32_t kDistributedRefused = 2;
inline constexpr uint32_t kDistributedBusy = 3;
inline constexpr uint32_t kDistributedUnknownId = 4;

// A node's sharer id on a device: its priority + 0xD0, never 0.
constexpr uint32_t DistributedSharerId(uint32_t priority) { return priority + 0xD0; }

// The sections of the mirrored device.
inline constexpr uint16_t kSectionReservation = 0xCCC1;
inline constexpr uint16_t kSectionSnapshots = 0xCCC2;
inline constexpr uint16_t kSectionRestore = 0xCCC3;
inline constexpr uint16_t kSectionFailover = 0xCCC4;
inline constexpr uint16_t kSectionCompareAndWrite = 0xCCC5;
inline constexpr uint16_t kSectionSnapshotList = 0xCCC6;
inline constexpr uint16_t kSectionAux = 0xCCC8;
inline constexpr uint16_t kSectionCopyOffload = 0xCCC9;

// One partner as a section sees it.
class CDistributedCriticalSectionSharer {
 public:
  explicit CDistributedCriticalSectionSharer(uint32_t id) : id_(id) {}
  CDistributedCriticalSectionSharer(const CDistributedCriticalSectionSharer&) = delete;
  CDistributedCriticalSectionSharer& operator=(const CDistributedCriticalSectionSharer&) = delete;

  uint32_t GetId() const { return id_; }
  // True when the command reached the partner and `*result` holds its answer; false when it was
  // not delivered (`*result` untouched).
  virtual bool SendCommand(uint16_t section_id, uint32_t command_id, uint16_t entry_id,
                           uint32_t* result) = 0;
  virtual bool IsConnectionValid() = 0;

 protected:
  ~CDistributedCriticalSectionSharer() = default;

 private:
  const uint32_t id_;
};

class CDistributedCriticalSection {
 public:
  // `p_ulLocalSharerId` is this node's sharer id (0 is reported as an assertion failure).
  CDistributedCriticalSection(uint16_t p_wId, uint32_t p_ulLocalSharerId);
  // Gives up a reset task still waiting (Close) and waits for its thread; the sharers stay.
  ~CDistributedCriticalSection();
  CDistributedCriticalSection(const CDistributedCriticalSection&) = delete;
  CDistributedCriticalSection& operator=(const CDistributedCriticalSection&) = delete;

  uint16_t id() const { return id_; }

  // The sharers are the caller's; a registered one must outlive its registration.
  void RegisterDistSharer(CDistributedCriticalSectionSharer* p_pDistSharer);
  void UnregisterDistSharer(CDistributedCriticalSectionSharer* p_pDistSharer);
  // The entries of the partner of `sharer_id` are dropped at once (and the section is free
  // again when they held it): a partner being removed may be one that stopped answering while
  // it held the section here, and its entries would keep this node out until their time-out.
  void DropEntriesOf(uint32_t sharer_id);

  // Blocks until the calling thread holds the section here and on every reachable partner;
  // returns the entry id to leave with. It does not fail.
  uint16_t Enter();
  // Enter, but gives up once `limit_ms` have passed without the section (a partner refusing it
  // for ever): false then, and nothing is held. True with `*entry_id` to leave with.
  bool EnterWithin(uint32_t limit_ms, uint16_t* entry_id);
  // Enter, but gives up as soon as `give_up` says so between two attempts (a device that starts
  // closing while a partner holds the section, which expires only after its hold time): false
  // then, and nothing is held.
  bool EnterUnless(const std::function<bool()>& give_up, uint16_t* entry_id);
  void Leave(uint16_t p_wEntryId);
  // The reset task's work: waits until this node does not hold the section itself (a copy held
  // here for a partner does not count), then asks every partner to drop what this node still
  // holds there. False when the section was closed first.
  bool ForceLeave();
  // The device closes: a ForceLeave that still waits gives up, and no reset task starts again.
  void Close();
  // The thread of the reset task that a partner's notice started last, signalled once it has
  // ended; null while none has started. The task holds this copy's state while it tells a
  // partner (whose commands here get BUSY meanwhile): what looks at the copy once its nodes are
  // done waits for this first. Good until the next notice starts a task.
  const os::Waitable* reset_task_ended() const;

  // A partner's command: 1 accepted, 2 refused, 3 busy (the state was held by another thread;
  // nothing was looked at). Never waits for the state lock.
  uint32_t PushCommandFromSharer(uint32_t p_ulDistSharerId, uint32_t p_CommandId,
                                 uint16_t p_wEntryId);

 private:
  struct EntryFromSharer {
    uint32_t m_DistSharerID;
    uint16_t m_wEntryId;
    uint32_t tick;  // when it was accepted or last refreshed
    bool owner_asked = false;  // its owner was told once that it keeps this node's Enter out
    bool ask_failed = false;        // the last try to tell its owner did not reach it
    uint32_t ask_failed_tick = 0;   // when that try was made
  };
  struct EntryOnSharer {
    CDistributedCriticalSectionSharer* sharer;
    uint16_t entry_id;
  };

  // Enter's attempts until the section is held, or until `limit_ms` passed (os::kInfinite:
  // never) or `give_up` (when given) says so: false then, with nothing held.
  bool EnterAttempts(uint32_t limit_ms, uint16_t entry_id,
                     const std::function<bool()>& give_up = nullptr);
  uint16_t NextEntryId();
  // DropEntriesOf with the state lock held; `method` names the caller in the log.
  void DropEntriesOf_i(uint32_t sharer_id, const char* method);
  // Called with the state lock held. Drops the partners' entries whose owners are gone; an
  // owner that answers is told of an entry past the time-out, and, while this node's own Enter
  // waits (`entering_here`), already of one older than kDistributedEntryQueryMs (an owner the
  // notice did not reach is tried again each kDistributedEntryQueryMs): its reset task drops the
  // entry as soon as the owner does not hold the section itself.
  void CheckDistSharerEntriesTimeout(bool entering_here);
  bool EnterOnTheDistributeSharersSide(uint16_t entry_id, uint32_t* result);
  bool LeaveOnTheDistributeSharersSide(uint16_t entry_id, uint32_t* result);
  // Sends FORCE LEAVE to the sharers of `pending` (ids) and takes out those that took it (or
  // refused it) and those gone; a sharer that was busy or not reached stays.
  void ForceLeaveOnTheDistributeSharersSide(std::vector<uint32_t>* pending);
  CDistributedCriticalSectionSharer* FindSharer(uint32_t id) const;
  // Takes the state lock (again) for the line.
  void LogState(const char* method, const char* when) const;
  void Unlock();
  uint32_t PushLocked(uint32_t sender, uint32_t command, uint16_t entry_id);
  void StartResetTask();
  // The owner lock, recursive per thread: tried (never waited for) and released under the state
  // lock, once per Enter.
  bool TryTakeOwnerLock();
  void ReleaseOwnerLock();

  const uint16_t id_;
  const uint32_t local_id_;
  mutable CriticalSection state_lock_;  // recursive: the steps below take it again
  bool m_bIsLocked = false;
  uint32_t m_ulOwnerID = 0;
  std::vector<EntryFromSharer> m_EntriesFromDistSharers;
  std::vector<EntryOnSharer> m_EntriesOnDistSharers;
  std::vector<CDistributedCriticalSectionSharer*> sharers_;
  uint32_t owner_thread_ = 0;
  int owner_depth_ = 0;
  CriticalSection counter_lock_;
  uint16_t entry_counter_ = 0;
  std::unique_ptr<os::Event> closing_;
  std::unique_ptr<CAsyncTaskResetState> m_pResetTask;
};

// Leaves the distributed section it entered when the scope ends.
class CDistributedCriticalSectionGuard {
 public:
  CDistributedCriticalSectionGuard(CDistributedCriticalSection* section, uint16_t entry)
      : section_(section), entry_(entry) {}
  ~CDistributedCriticalSectionGuard() {
    if (section_ != nullptr) section_->Leave(entry_);
  }
  CDistributedCriticalSectionGuard(const CDistributedCriticalSectionGuard&) = delete;
  CDistributedCriticalSectionGuard& operator=(const CDistributedCriticalSectionGuard&) = delete;

 private:
  CDistributedCriticalSection* section_;
  uint16_t entry_;
};

// Enters a device's distributed section for the scope, when the device has one (null: none).
class CDistributedCriticalSectionScope {
 public:
  explicit CDistributedCriticalSectionScope(CDistributedCriticalSection* section)
      : guard_(section, section != nullptr ? section->Enter() : 0) {}

 private:
  CDistributedCriticalSectionGuard guard_;
};

// Enters a device's distributed section for the scope unless `give_up` says so first;
// `entered()` says which (a device without the section counts as entered).
class CCancellableDistributedCriticalSectionScope {
 public:
  CCancellableDistributedCriticalSectionScope(CDistributedCriticalSection* section,
                                              const std::function<bool()>& give_up)
      : entered_(section == nullptr || section->EnterUnless(give_up, &entry_)),
        guard_(entered_ ? section : nullptr, entry_) {}

  bool entered() const { return entered_; }

 private:
  uint16_t entry_ = 0;
  bool entered_;
  CDistributedCriticalSectionGuard guard_;
};

}  // namespace duplane
