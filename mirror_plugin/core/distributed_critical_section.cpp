/*
 * Keeps one section exclusive across the nodes that share it, each node holding its own copy of
 * the state. A local Enter takes the copy here and then asks every reachable partner to enter its
 * own; a refusal or a busy answer withdraws all of it, and the thread retries after a random
 * sleep. Partners' commands arrive through PushCommandFromSharer and change the same copy. The
 * state lock guards the copy and both entry lists, and is held even while a partner is asked. Each
 * Enter must be matched by a Leave with its entry id, from the same thread.
 */
#include "mirror_plugin/core/distributed_critical_section.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "mirror_plugin/core/distributed_backoff.h"
#include "mirror_plugin/link/partner_command_budget.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tasks/storage_tasks.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"
#include "platform/os/waitable.h"

namespace duplane {
namespace {

constexpr char kSource[] = "DistributedCriticalSection";
constexpr char kIdName[] = "CSid";
constexpr char kPush[] = "CDistributedCriticalSection::PushCommandFromSharer";
// What a leave still waits for each partner once the caller's partner-command budget is spent.
constexpr uint32_t kLeastLeaveMs = 1000;

// For the log only: anything but ACCEPTED reads as REFUSED.
const char* ReturnWord(uint32_t result) {
  return result == kDistributedAccepted ? "ACCEPTED" : "REFUSED";
}

}  // namespace

// The closing event is a manual one, so once set it stays set for every later wait and test. A
// local id of 0 is logged but does not stop the construction; 0 is also the owner id of an
// unlocked section.
CDistributedCriticalSection::CDistributedCriticalSection(uint16_t p_wId,
                                                         uint32_t p_ulLocalSharerId)
    : id_(p_wId),
      local_id_(p_ulLocalSharerId),
      closing_(std::make_unique<os::Event>(os::EventReset::kManual, false)) {
  if (p_ulLocalSharerId == 0) LogAssertFailed(kSource, __LINE__, "p_ulLocalSharerId");
}

// The task was given a pointer to this section, so it is destroyed here, while the members still
// exist. Close comes first, so that a ForceLeave in progress ends instead of waiting for its
// partners.
CDistributedCriticalSection::~CDistributedCriticalSection() {
  Close();
  m_pResetTask.reset();
}

// There is no way back: from here on ForceLeave returns false and StartResetTask starts nothing.
void CDistributedCriticalSection::Close() { closing_->Set(); }

// Null while no task is kept. The lock covers the look-up only, and a later TIMEOUT_NOTIFY may
// replace the task whose event was returned.
const os::Waitable* CDistributedCriticalSection::reset_task_ended() const {
  std::lock_guard hold(state_lock_);
  return m_pResetTask ? m_pResetTask->ended() : nullptr;
}

// The list keeps the plain pointer, so a sharer must be unregistered before it is destroyed.
// Partners are asked in the order of their registration.
void CDistributedCriticalSection::RegisterDistSharer(
    CDistributedCriticalSectionSharer* p_pDistSharer) {
  if (p_pDistSharer == nullptr) {
    LogAssertFailed(kSource, __LINE__, "p_pDistSharer");
    return;
  }
  std::lock_guard hold(state_lock_);
  sharers_.push_back(p_pDistSharer);
}

// Removes the sharer from the list together with its entries in both directions, even when it was
// not found in the list.
void CDistributedCriticalSection::UnregisterDistSharer(
    CDistributedCriticalSectionSharer* p_pDistSharer) {
  static constexpr char kMethod[] = "CDistributedCriticalSection::UnregisterDistSharer";
  std::lock_guard hold(state_lock_);
  const auto found = std::find(sharers_.begin(), sharers_.end(), p_pDistSharer);
  if (found == sharers_.end()) {
    LogAlways("%s: (CSid = 0x%X) Unregistration of sharer failed, sharer object 0x%p is not found "
              "in sharers list!",
              kMethod, id_, static_cast<void*>(p_pDistSharer));
  } else {
    sharers_.erase(found);
  }
  if (p_pDistSharer == nullptr) return;
  // These entries hold the sharer's pointer, which a later Leave would otherwise still use to send
  // its command.
  std::erase_if(m_EntriesOnDistSharers,
                [&](const EntryOnSharer& entry) { return entry.sharer == p_pDistSharer; });
  DropEntriesOf_i(p_pDistSharer->GetId(), kMethod);
}

void CDistributedCriticalSection::DropEntriesOf(uint32_t sharer_id) {
  static constexpr char kMethod[] = "CDistributedCriticalSection::DropEntriesOf";
  std::lock_guard hold(state_lock_);
  DropEntriesOf_i(sharer_id, kMethod);
}

// The caller holds the state lock. Only the owner's entries are ever accepted into the list, so
// when the sharer that goes is the owner, none remain and the section can be unlocked at once.
void CDistributedCriticalSection::DropEntriesOf_i(uint32_t sharer_id, const char* method) {
  std::erase_if(m_EntriesFromDistSharers,
                [&](const EntryFromSharer& entry) { return entry.m_DistSharerID == sharer_id; });
  if (m_bIsLocked && m_ulOwnerID == sharer_id) {
    LogAlways("%s: (CSid = 0x%X) Section will be unlocked, because its owner sharer 0x%X is "
              "gone. Section state: m_bIsLocked = %u, m_ulOwnerID = 0x%X, EntriesOnDist = %zu",
              method, id_, sharer_id, m_bIsLocked ? 1u : 0u, m_ulOwnerID,
              m_EntriesOnDistSharers.size());
    Unlock();
  }
}

// Takes the state lock itself, although several callers already hold it, so that lock has to allow
// repeated entry by one thread.
void CDistributedCriticalSection::LogState(const char* method, const char* when) const {
  std::lock_guard hold(state_lock_);
  LogDetail("%s: (CSid = 0x%X) %s: m_bIsLocked = %u, m_ulOwnerID = 0x%X, EntriesOnDist = %zu, "
            "EntriesFromDist = %zu.",
            method, id_, when, m_bIsLocked ? 1u : 0u, m_ulOwnerID, m_EntriesOnDistSharers.size(),
            m_EntriesFromDistSharers.size());
}

// Frees the shared section only. The entry lists and the owner lock among this node's threads are
// left to the callers, which hold the state lock.
void CDistributedCriticalSection::Unlock() {
  m_bIsLocked = false;
  m_ulOwnerID = 0;
}

// The owner lock keeps this node's threads apart, since m_ulOwnerID tells only nodes apart. It
// never waits, needs the state lock held, and counts the nested Enters of one thread.
bool CDistributedCriticalSection::TryTakeOwnerLock() {
  const uint32_t self = os::CurrentThreadId();
  if (owner_depth_ != 0 && owner_thread_ != self) return false;
  owner_thread_ = self;
  ++owner_depth_;
  return true;
}

// A thread that does not hold the lock changes nothing here, so a Leave from another thread would
// not lower the depth.
void CDistributedCriticalSection::ReleaseOwnerLock() {
  if (owner_depth_ == 0 || owner_thread_ != os::CurrentThreadId()) return;
  if (--owner_depth_ == 0) owner_thread_ = 0;
}

CDistributedCriticalSectionSharer* CDistributedCriticalSection::FindSharer(uint32_t id) const {
  for (CDistributedCriticalSectionSharer* sharer : sharers_) {
    if (sharer->GetId() == id) return sharer;
  }
  return nullptr;
}

// Waits without a limit, so it returns only with the section held. The id it returns is what Leave
// needs to find this entry on the partners.
uint16_t CDistributedCriticalSection::Enter() {
  uint16_t entry_id = 0;
  EnterWithin(os::kInfinite, &entry_id);
  return entry_id;
}

// Has a lock of its own because the id is drawn before the state lock is taken. Nested Enters get
// different ids, so each Leave withdraws its own entries; the 16-bit ids repeat after 65536 draws.
uint16_t CDistributedCriticalSection::NextEntryId() {
  std::lock_guard hold(counter_lock_);
  return ++entry_counter_;
}

// The limit is tested between attempts only. A limit of 0 therefore still gives one full attempt,
// and a sleep or a slow partner can carry the call past the limit.
bool CDistributedCriticalSection::EnterWithin(uint32_t limit_ms, uint16_t* entry_id) {
  static constexpr char kMethod[] = "CDistributedCriticalSection::Enter";
  FunctionTracer tracer(kMethod);
  LogState(kMethod, "state before");
  *entry_id = NextEntryId();
  if (EnterAttempts(limit_ms, *entry_id)) return true;
  LogAlways("%s: (CSid = 0x%X) the section was not entered within %u ms; given up.", kMethod, id_,
            limit_ms);
  return false;
}

// Has no time limit; the caller's test alone ends the wait. That test is not asked before the
// first attempt, so a free section is entered even if it would say to give up.
bool CDistributedCriticalSection::EnterUnless(const std::function<bool()>& give_up,
                                              uint16_t* entry_id) {
  static constexpr char kMethod[] = "CDistributedCriticalSection::Enter";
  FunctionTracer tracer(kMethod);
  LogState(kMethod, "state before");
  *entry_id = NextEntryId();
  if (EnterAttempts(os::kInfinite, *entry_id, give_up)) return true;
  LogAlways("%s: (CSid = 0x%X) the wait for the section was given up.", kMethod, id_);
  return false;
}

// On true, this thread holds the owner lock once more and the section belongs to this node; the
// state lock has been released on every way out. One entry id serves all attempts, so the final
// Leave also finds an entry that an earlier attempt could not withdraw from a busy partner.
bool CDistributedCriticalSection::EnterAttempts(uint32_t limit_ms, uint16_t entry_id,
                                                const std::function<bool()>& give_up) {
  static constexpr char kMethod[] = "CDistributedCriticalSection::Enter";
  const uint32_t started = os::TickCount();
  DistributedBackoff backoff(kMethod, kIdName, id_, true);
  for (bool first = true;; first = false) {
    if (!first) {
      if (limit_ms != os::kInfinite && os::TickElapsed(started, os::TickCount()) >= limit_ms) {
        return false;
      }
      // Asked on both sides of the sleep: before it to save the sleep, after it because the answer
      // may have changed meanwhile.
      if (give_up && give_up()) return false;
      backoff.Pause();
      if (give_up && give_up()) return false;
    }
    state_lock_.Enter();
    if (m_bIsLocked && m_ulOwnerID != local_id_) {
      // The check can expire the entries of a silent owner and unlock the section, which is why
      // the condition is tested again right after it.
      CheckDistSharerEntriesTimeout(true);
      if (m_bIsLocked && m_ulOwnerID != local_id_) {
        LogDetail("%s: (CSid = 0x%X) section is locked by dist sharer ID 0x%X.", kMethod, id_,
                  m_ulOwnerID);
        // The state lock must not be held over the sleep: until it is free, the owner's LEAVE is
        // answered BUSY and the section cannot come free.
        state_lock_.Leave();
        continue;
      }
    }
    // Here the section is free or already this node's. A thread that holds it passes and nests;
    // another thread of this node has to retry.
    if (!TryTakeOwnerLock()) {
      LogDetail("%s: (CSid = 0x%X) section is locked by another thread.", kMethod, id_);
      state_lock_.Leave();
      continue;
    }
    uint32_t result = 0;
    // Leaves the loop with the state lock still held, so the section is marked below before a
    // partner's command can get in.
    if (EnterOnTheDistributeSharersSide(entry_id, &result)) break;
    // Partners that accepted before another refused are told to leave again. If two colliding
    // nodes each kept the part they had won, neither could ever complete its Enter.
    LeaveOnTheDistributeSharersSide(entry_id, &result);
    ReleaseOwnerLock();
    state_lock_.Leave();
  }
  // A nested Enter finds the section already marked as this node's and has nothing to set.
  if (!m_bIsLocked) {
    m_bIsLocked = true;
    m_ulOwnerID = local_id_;
    LogDetail("%s: (CSid = 0x%X) localsharerID = 0x%X, local ENTER ACCEPTED.", kMethod, id_,
              local_id_);
    LogState(kMethod, "state after");
  }
  state_lock_.Leave();
  return true;
}

// Sends LEAVE to each partner that accepted this entry, then gives up one level of the owner lock.
// Only a BUSY partner makes it retry, without a limit. An unlocked section or a foreign owner is
// logged and changes nothing.
void CDistributedCriticalSection::Leave(uint16_t p_wEntryId) {
  static constexpr char kMethod[] = "CDistributedCriticalSection::Leave";
  FunctionTracer tracer(kMethod);
  LogDetail("%s: (CSid = 0x%X) params(p_wEntryId = 0x%X) ENTERed", kMethod, id_, p_wEntryId);
  LogState(kMethod, "state before");
  // A leave that does not reach a partner keeps it out of the section until this node's entry
  // there times out (30 s), and its decisions and the writes behind them wait as long: the leave
  // of a decision that spent its budget still goes, for a second in all at the least.
  const PartnerCommandBudget::AtLeast least(kLeastLeaveMs);
  DistributedBackoff backoff(kMethod, kIdName, id_, true);
  for (bool first = true;; first = false) {
    if (!first) backoff.Pause();
    state_lock_.Enter();
    uint32_t result = 0;
    if (!m_bIsLocked) {
      LogAlways("%s: (CSid = 0x%X) local LEAVE failed! Try to leave from unlocked distributed "
                "crtitical section.",
                kMethod, id_);
      break;
    }
    if (m_ulOwnerID != local_id_) {
      LogAlways("%s: (CSid = 0x%X) local LEAVE failed! Local sharer is not owner.", kMethod, id_);
      break;
    }
    // Partners that have answered are off the list by now, so the next round asks only those still
    // left.
    if (!LeaveOnTheDistributeSharersSide(p_wEntryId, &result) && result == kDistributedBusy) {
      state_lock_.Leave();
      continue;
    }
    // The owner lock goes once per Enter, and the section stays this node's while an outer
    // Enter of the same thread still holds it, partner entries or not.
    ReleaseOwnerLock();
    // After nested Enters 7 and 8, Leave(8) takes the depth from 2 to 1 and the section stays
    // locked; Leave(7) brings it to 0 and unlocks. The depth alone decides when no partner was
    // reachable and the entry list is empty.
    if (m_EntriesOnDistSharers.empty() && owner_depth_ == 0) Unlock();
    break;
  }
  LogState(kMethod, "state after");
  state_lock_.Leave();
}

// Makes the partners drop whatever entries they still hold for this node, once this node does not
// hold the section itself. False means that the device closes; true means that every partner has
// answered or is gone, or that the time-out has passed.
bool CDistributedCriticalSection::ForceLeave() {
  static constexpr char kMethod[] = "CDistributedCriticalSection::ForceLeave";
  FunctionTracer tracer(kMethod);
  DistributedBackoff backoff(kMethod, kIdName, id_, true);
  std::vector<uint32_t> pending;      // the sharers not told yet, by id: a removal may free one
  std::optional<uint32_t> free_since;  // since when this node holds the section no more
  for (bool first = true;; first = false) {
    // Waits on the closing event instead of sleeping, so Close ends the pause at once.
    if (!first) os::WaitForOne(*closing_, backoff.NextSleep());
    // Held for one round only; the pause between rounds leaves the section open to local threads
    // and to partners.
    std::lock_guard hold(state_lock_);
    // Tested under the state lock: a close before the section's last Leave is always seen.
    if (os::WaitForOne(*closing_, 0) == os::kWaitObject0) {
      LogAlways("%s: (CSid = 0x%X) the device closes: the partners' copies are left to their "
                "time-out.",
                kMethod, id_);
      return false;
    }
    // Only this node's own hold is waited out: a copy held here for the partner that asked
    // (its entry, whose answer a cut link lost, as this node's entry there) is no reason to
    // keep this node's stale entry on the partner, and waiting for it held both for ever.
    if (m_bIsLocked && m_ulOwnerID == local_id_) continue;
    if (!free_since) {
      // Runs once, in the first round that finds the section not held here. The 30 s count from
      // then, not from the call, so a long local hold does not use them up.
      free_since = os::TickCount();
      for (CDistributedCriticalSectionSharer* sharer : sharers_) pending.push_back(sharer->GetId());
    }
    ForceLeaveOnTheDistributeSharersSide(&pending);
    // A partner not reached now (its links down a moment, as a node continued after a freeze
    // finds them) is tried again until its copy of the entry has timed out by itself: passed
    // over, it had been told once that the entry keeps it out, asked no more, and its decision
    // about a partner (and every write behind it) waited out the whole time-out.
    if (pending.empty() || os::TickElapsed(*free_since, os::TickCount()) > kDistributedLockTimeoutMs) {
      return true;
    }
  }
}

// The caller holds the state lock. Partners that cannot be reached or do not know the section have
// no say, so with no partner connected the Enter succeeds at once. False leaves the entries
// already accepted in the list, for the caller to withdraw.
bool CDistributedCriticalSection::EnterOnTheDistributeSharersSide(uint16_t entry_id,
                                                                  uint32_t* result) {
  static constexpr char kMethod[] = "CDistributedCriticalSection::EnterOnTheDistributeSharersSide";
  bool entered = true;
  for (CDistributedCriticalSectionSharer* sharer : sharers_) {
    if (!sharer->IsConnectionValid()) {
      LogDetail("%s: (CSid = 0x%X) send ENTER to sharer(Id = 0x%X) will be skipped, connection "
                "is not valid.",
                kMethod, id_, sharer->GetId());
      continue;
    }
    uint32_t answer = 0;
    // A failed send counts like a missing connection and leaves no entry to withdraw. A copy the
    // partner did take before the link broke ends by its time-out or by a FORCE LEAVE.
    if (!sharer->SendCommand(id_, DIST_CRIT_SECTION_COMMAND_ID_ENTER, entry_id, &answer)) continue;
    if (answer == kDistributedAccepted) {
      // Listed as soon as it is accepted, so that a refusal by a later partner can still undo it.
      m_EntriesOnDistSharers.push_back({sharer, entry_id});
    } else if (answer == kDistributedUnknownId) {
      LogDetail("%s: (CSid = 0x%X) this critical section id isn't supported by dist "
                "sharer(Id = 0x%X) and will be ignored.",
                kMethod, id_, sharer->GetId());
    } else if (answer == kDistributedBusy) {
      LogDetail("%s: (CSid = 0x%X) ENTER command on dist sharer(Id = 0x%X) can't be complete. "
                "Sharer return BUSY.",
                kMethod, id_, sharer->GetId());
      *result = kDistributedBusy;
      entered = false;
      // One refusal decides the attempt, so the remaining partners are not asked.
      break;
    } else {
      LogDetail("%s: (CSid = 0x%X) ENTER command on dist sharer(Id = 0x%X) REFUSED(cmd result "
                "code %u).",
                kMethod, id_, sharer->GetId(), answer);
      *result = answer;
      entered = false;
      break;
    }
  }
  LogDetail("%s: (CSid = 0x%X) return %s.", kMethod, id_, entered ? "TRUE" : "FALSE");
  return entered;
}

// False means just one thing, a partner that answered BUSY; its entry stays listed for the next
// try. In every other case the entry is dropped, even when the LEAVE could not be delivered.
bool CDistributedCriticalSection::LeaveOnTheDistributeSharersSide(uint16_t entry_id,
                                                                  uint32_t* result) {
  static constexpr char kMethod[] = "CDistributedCriticalSection::LeaveOnTheDistributeSharersSide";
  for (auto it = m_EntriesOnDistSharers.begin(); it != m_EntriesOnDistSharers.end();) {
    // Entries of an outer Enter carry another id and stay.
    if (it->entry_id != entry_id) {
      ++it;
      continue;
    }
    CDistributedCriticalSectionSharer* sharer = it->sharer;
    uint32_t answer = 0;
    if (!sharer->IsConnectionValid()) {
      LogDetail("%s: (CSid = 0x%X) send LEAVE to sharer(Id = 0x%X) will be skipped, connection is "
                "not valid. Section on the sharer side must be leave by timeout.",
                kMethod, id_, sharer->GetId());
    } else if (!sharer->SendCommand(id_, DIST_CRIT_SECTION_COMMAND_ID_LEAVE, entry_id, &answer)) {
      LogDetail("%s: (CSid = 0x%X) SendCommand(DIST_CRIT_SECTION_COMMAND_ID_LEAVE) to "
                "sharer(Id = 0x%X) failed. Section on the sharer side must be leave by timeout.",
                kMethod, id_, sharer->GetId());
    } else if (answer == kDistributedBusy) {
      LogDetail("%s: (CSid = 0x%X) LEAVE command on dist sharer(Id = 0x%X) can't be complete. "
                "Sharer return BUSY.",
                kMethod, id_, sharer->GetId());
      *result = kDistributedBusy;
      return false;
    } else if (answer != kDistributedAccepted) {
      // The partner refuses when its copy is unlocked or has another owner, for instance after a
      // time-out there. Nothing is left to withdraw, so the entry goes like an accepted one.
      LogAlways("%s: *WARNING* (CSid = 0x%X) LEAVE command on dist sharer(Id = 0x%X) refused.",
                kMethod, id_, sharer->GetId());
    }
    it = m_EntriesOnDistSharers.erase(it);
  }
  return true;
}

// One round over the sharers still in pending; the caller holds the state lock. A sharer stays in
// pending while it is unreachable or BUSY. The entry id sent is 0 because the partner clears all
// entries of this node whatever their ids.
void CDistributedCriticalSection::ForceLeaveOnTheDistributeSharersSide(std::vector<uint32_t>* pending) {
  static constexpr char kMethod[] =
      "CDistributedCriticalSection::ForceLeaveOnTheDistributeSharersSide";
  for (CDistributedCriticalSectionSharer* sharer : sharers_) {
    const auto waiting = std::find(pending->begin(), pending->end(), sharer->GetId());
    if (waiting == pending->end()) continue;
    uint32_t answer = 0;
    if (!sharer->IsConnectionValid()) {
      LogDetail("%s: (CSid = 0x%X) send FORCE LEAVE to sharer(Id = 0x%X) will be tried again, "
                "connection is not valid.",
                kMethod, id_, sharer->GetId());
    } else if (!sharer->SendCommand(id_, DIST_CRIT_SECTION_COMMAND_ID_FORCE_LEAVE, 0, &answer)) {
      LogDetail("%s: (CSid = 0x%X) SendCommand(DIST_CRIT_SECTION_COMMAND_ID_FORCE_LEAVE) to "
                "sharer(Id = 0x%X) failed; it will be tried again.",
                kMethod, id_, sharer->GetId());
    } else if (answer == kDistributedBusy) {
      LogDetail("%s: (CSid = 0x%X) FORCE LEAVE command on dist sharer(Id = 0x%X) can't be "
                "complete. Sharer return BUSY.",
                kMethod, id_, sharer->GetId());
    } else {
      // A refusal settles the matter too: the partner's copy is then unlocked or owned by another
      // node, so it holds nothing for this one.
      if (answer != kDistributedAccepted) {
        LogAlways("%s: *WARNING* (CSid = 0x%X)  FORCE LEAVE command on dist sharer(Id = 0x%X) "
                  "refused.",
                  kMethod, id_, sharer->GetId());
      }
      pending->erase(waiting);
    }
  }
  // A sharer gone since (its partner removed) has nothing of this node's left to drop.
  pending->erase(std::remove_if(pending->begin(), pending->end(),
                                [&](uint32_t id) { return FindSharer(id) == nullptr; }),
                 pending->end());
}

// Looks for entries that have kept the section too long. With entering_here, for a local Enter, an
// owner is asked after 1 s; otherwise only the 30 s time-out counts. An entry 1500 ms old is asked
// about once. If that fails, it is asked again after more than another second, and past 30000 ms
// without an answer it is erased.
void CDistributedCriticalSection::CheckDistSharerEntriesTimeout(bool entering_here) {
  static constexpr char kMethod[] = "CDistributedCriticalSection::CheckDistSharerEntriesTimeout";
  std::lock_guard hold(state_lock_);
  for (auto it = m_EntriesFromDistSharers.begin(); it != m_EntriesFromDistSharers.end();) {
    const uint32_t now = os::TickCount();
    const uint32_t age = os::TickElapsed(it->tick, now);
    const bool timed_out = age > kDistributedLockTimeoutMs;
    // An entry whose owner's Leave was lost (sent over a link that was cut just then) kept a
    // decision about a partner waiting the whole time-out, and every write completion behind
    // it: its owner is asked at once whether it still holds the section.
    // An owner that could not be told (killed, its links not yet down or not yet back) is
    // asked again a query time later: started again, it holds nothing and drops the entry at
    // once, where waiting for the time-out kept this node out for half a minute.
    const bool ask_now = entering_here && !it->owner_asked && age > kDistributedEntryQueryMs &&
                         (!it->ask_failed ||
                          os::TickElapsed(it->ask_failed_tick, now) > kDistributedEntryQueryMs);
    if (!timed_out && !ask_now) {
      ++it;
      continue;
    }
    CDistributedCriticalSectionSharer* owner = FindSharer(it->m_DistSharerID);
    uint32_t answer = 0;
    // The send runs under the state lock. The owner only starts a task for this command and
    // answers at once, so the lock is not held while its reset runs.
    if (owner != nullptr && owner->IsConnectionValid() &&
        owner->SendCommand(id_, DIST_CRIT_SECTION_COMMAND_ID_TIMEOUT_NOTIFY, 0, &answer)) {
      if (ask_now && !timed_out) {
        LogAlways("%s: (CSid = 0x%X) the entry 0x%X of sharer 0x%X has kept this node out for %u "
                  "ms; its owner is asked to drop it unless it holds the section.",
                  kMethod, id_, it->m_wEntryId, it->m_DistSharerID, age);
      }
      // The full 30 s start again from here. A reachable owner is told anew each time they pass,
      // so its entry is never erased by this check while it answers.
      it->tick = now;  // the owner is alive and has been told
      it->owner_asked = true;
      ++it;
      continue;
    }
    if (!timed_out) {
      it->ask_failed = true;
      it->ask_failed_tick = now;
      ++it;
      continue;
    }
    LogAlways("%s: (CSid = 0x%X) Entry lock timeout(%u ms) is occurred, section state: "
              "m_bIsLocked = %u, m_ulOwnerID = 0x%X, iterEntry->m_DistSharerID = 0x%X, "
              "iterEntry->m_ulEntryId = 0x%X, EntriesOnDist = %zu, EntriesFromDist = %zu.",
              kMethod, id_, kDistributedLockTimeoutMs, m_bIsLocked ? 1u : 0u, m_ulOwnerID,
              it->m_DistSharerID, it->m_wEntryId, m_EntriesOnDistSharers.size(),
              m_EntriesFromDistSharers.size());
    // Reached only when the time is up and the owner is unknown, unreachable or did not answer.
    // The section comes free with the last such entry.
    it = m_EntriesFromDistSharers.erase(it);
    if (m_EntriesFromDistSharers.empty()) Unlock();
  }
}

// Entry point for a partner's command. Ids of 0 are logged and then handled like any others; a
// sharer that is not registered is refused without touching the state.
uint32_t CDistributedCriticalSection::PushCommandFromSharer(uint32_t p_ulDistSharerId,
                                                            uint32_t p_CommandId,
                                                            uint16_t p_wEntryId) {
  if (p_ulDistSharerId == 0) LogAssertFailed(kSource, __LINE__, "p_ulDistSharerId");
  if (p_CommandId == 0) LogAssertFailed(kSource, __LINE__, "p_CommandId");
  // Must not wait. Two nodes that enter at once each hold their own state lock while they await
  // the other's answer, and waiting here would block both for good. BUSY lets them withdraw and
  // retry after different sleeps.
  if (!state_lock_.TryEnter()) {
    LogDetail("%s: (CSid = 0x%X) sharerID = 0x%X, cmdID = %u, result = BUSY (section is busy "
              "now).",
              kPush, id_, p_ulDistSharerId, p_CommandId);
    return kDistributedBusy;
  }
  CriticalSectionLeaver leave(&state_lock_);
  if (FindSharer(p_ulDistSharerId) == nullptr) {
    LogDetail("%s: (CSid = 0x%X) sharerID = 0x%X, cmdID = %u, result = REFUSED (unknown sharer "
              "ID).",
              kPush, id_, p_ulDistSharerId, p_CommandId);
    LogDetail("%s: (CSid = 0x%X) return %s.", kPush, id_, ReturnWord(kDistributedRefused));
    return kDistributedRefused;
  }
  LogState(kPush, "state before");
  const uint32_t result = PushLocked(p_ulDistSharerId, p_CommandId, p_wEntryId);
  LogState(kPush, "State after");
  LogDetail("%s: (CSid = 0x%X) return %s.", kPush, id_, ReturnWord(result));
  return result;
}

// Runs with the state lock held and a registered sender. ENTER asks for ownership, LEAVE and FORCE
// LEAVE demand it, and TIMEOUT_NOTIFY is accepted from any registered sharer.
uint32_t CDistributedCriticalSection::PushLocked(uint32_t sender, uint32_t command,
                                                 uint16_t entry_id) {
  switch (command) {
    case DIST_CRIT_SECTION_COMMAND_ID_ENTER:
      // Another partner's stale entry may be what blocks the sender. When this node itself is the
      // owner there are no such entries, and the check changes nothing.
      if (m_bIsLocked && m_ulOwnerID != sender) CheckDistSharerEntriesTimeout(false);
      if (!m_bIsLocked) {
        m_bIsLocked = true;
        m_ulOwnerID = sender;
        // The tick starts the entry's age for the time-out check; false marks its owner as not yet
        // asked.
        m_EntriesFromDistSharers.push_back({sender, entry_id, os::TickCount(), false});
        LogDetail("%s: (CSid = 0x%X) sharerID = 0x%X, entryId = 0x%X, cmdID = %u(ENTER), "
                  "result = ACCEPTED.",
                  kPush, id_, sender, entry_id, command);
        return kDistributedAccepted;
      }
      // The owner may enter again, for a nested Enter or a retry. Each ENTER adds an entry, and
      // the section stays locked until all of them are gone.
      if (m_ulOwnerID == sender) {
        m_EntriesFromDistSharers.push_back({sender, entry_id, os::TickCount(), false});
        LogDetail("%s: (CSid = 0x%X) sharerID = 0x%X, entryID = 0x%X, cmdID = %u(ENTER), "
                  "result = ACCEPTED.",
                  kPush, id_, sender, entry_id, command);
        return kDistributedAccepted;
      }
      LogDetail("%s: (CSid = 0x%X) sharerID = 0x%X, cmdID = %u(ENTER), result = REFUSED (sharer "
                "is not owner).",
                kPush, id_, sender, command);
      return kDistributedRefused;
    case DIST_CRIT_SECTION_COMMAND_ID_LEAVE: {
      if (!m_bIsLocked) {
        LogDetail("%s: (CSid = 0x%X) sharerID = 0x%X, cmdID = %u(LEAVE), result = REFUSED "
                  "(critical section is not locked).",
                  kPush, id_, sender, command);
        return kDistributedRefused;
      }
      if (m_ulOwnerID != sender) {
        LogDetail("%s: (CSid = 0x%X) sharerID = 0x%X, cmdID = %u(LEAVE), result = REFUSED "
                  "(sharer is not owner).",
                  kPush, id_, sender, command);
        return kDistributedRefused;
      }
      if (m_EntriesFromDistSharers.empty()) {
        LogAssertFailed(kSource, __LINE__, "!m_State.m_EntriesFromDistSharers.empty()");
      }
      // The id alone is enough for the search, because the list holds only entries of the owner,
      // and the sender was just found to be the owner.
      const auto found = std::find_if(
          m_EntriesFromDistSharers.begin(), m_EntriesFromDistSharers.end(),
          [&](const EntryFromSharer& entry) { return entry.m_wEntryId == entry_id; });
      // An id that is not listed is still accepted, so an entry already gone does not make the
      // sender's Leave fail.
      if (found != m_EntriesFromDistSharers.end()) m_EntriesFromDistSharers.erase(found);
      if (m_EntriesFromDistSharers.empty()) Unlock();
      LogDetail("%s: (CSid = 0x%X) sharerID = 0x%X, cmdID = %u(LEAVE), result = ACCEPTED.", kPush,
                id_, sender, command);
      return kDistributedAccepted;
    }
    case DIST_CRIT_SECTION_COMMAND_ID_TIMEOUT_NOTIFY:
      LogDetail("%s: (CSid = 0x%X) sharerID = 0x%X, cmdID = %u(TIMEOUT_NOTIFY).", kPush, id_,
                sender, command);
      // The reset is left to a task because the asking node still holds its state lock while it
      // waits for this answer; a FORCE LEAVE sent back from here would find it busy.
      StartResetTask();
      return kDistributedAccepted;
    case DIST_CRIT_SECTION_COMMAND_ID_FORCE_LEAVE:
      if (!m_bIsLocked) {
        LogDetail("%s: (CSid = 0x%X) sharerID = 0x%X, cmdID = %u(FORCE LEAVE), result = REFUSED "
                  "(critical section is not locked).",
                  kPush, id_, sender, command);
        return kDistributedRefused;
      }
      if (m_ulOwnerID != sender) {
        LogDetail("%s: (CSid = 0x%X)\townerSharerID = 0x%X, sharerID = 0x%X, cmdID = %u(FORCE "
                  "LEAVE), result = REFUSED (sharer is not owner).",
                  kPush, id_, m_ulOwnerID, sender, command);
        return kDistributedRefused;
      }
      // Drops every entry at once whatever its id, where LEAVE removes one and unlocks only with
      // the last.
      m_EntriesFromDistSharers.clear();
      Unlock();
      LogDetail("%s: (CSid = 0x%X) sharerID = 0x%X, cmdID = %u(FORCE LEAVE), result = ACCEPTED.",
                kPush, id_, sender, command);
      return kDistributedAccepted;
    default:
      LogDetail("%s: (CSid = 0x%X) sharerID = 0x%X, cmdID = %u, result = REFUSED (unknown command "
                "code).",
                kPush, id_, sender, command);
      return kDistributedRefused;
  }
}

// Called with the state lock held. One reset at a time is enough: a running one already tells all
// sharers, so a further notification adds nothing.
void CDistributedCriticalSection::StartResetTask() {
  if (m_pResetTask && m_pResetTask->GetStatus() == kTaskRunning) return;
  m_pResetTask.reset();
  // A closing device starts no reset: its partners free their copies by their own time-out.
  if (os::WaitForOne(*closing_, 0) == os::kWaitObject0) return;
  auto task = std::make_unique<CAsyncTaskResetState>();
  // The task is kept only once it runs. A failed start leaves none behind, so the next
  // notification tries again.
  if (task->Init(this) != 0 || task->Run() != 0) return;
  m_pResetTask = std::move(task);
}

}  // namespace duplane
