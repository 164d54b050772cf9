/*
 * Grants one writer at a time across the nodes while keeping readers purely local. A local writer
 * takes state_lock_, then writer_lock_, then asks the reachable sharers in turn, and last closes
 * the reader gate and waits for this node's readers to leave. A partner's request arrives through
 * PushCommandFromSharer and ends in the same closing of the gate, with the partner noted as owner.
 * state_lock_ guards owner, tick and sharer lists; readers touch only readers_lock_ and the two
 * events, so a writer can wait for them while it holds state_lock_. Lost or refused attempts are
 * undone and retried after a back-off.
 */
#include "mirror_plugin/core/distributed_single_writer_lock.h"

#include <algorithm>

#include "mirror_plugin/core/distributed_backoff.h"
#include "mirror_plugin/core/distributed_critical_section.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"

namespace duplane {
namespace {

constexpr char kSwmrSource[] = "DistributedSingleWriterLocalMultiReader";
constexpr char kSwmrIdName[] = "SWMRid";
constexpr char kSwmrPush[] = "CDistributedSingleWriterLocalMultiReader::PushCommandFromSharer";

// A wait of zero length only looks at the event; both events here are manual-reset, so looking
// does not clear them.
bool IsSet(os::Event& event) { return os::WaitForOne(event, 0) == os::kWaitObject0; }

void WaitWithoutLimit(const char* method, os::Event& event) {
  if (os::WaitForOne(event, os::kInfinite) != os::kWaitFailed) return;
  LogAlways("%s: WaitForSingleObject(0x%p, INFINITE) failed, error code 0x%x.", method,
            static_cast<void*>(&event), os::ThreadError());
}

}  // namespace

CDistributedSingleWriterLocalMultiReaderSharer::CDistributedSingleWriterLocalMultiReaderSharer(
    uint32_t id)
    : id_(id) {
  SeedDistributedBackoffWithTime();
}

// The lock starts free: gate open, no readers. Both events are manual-reset, so one Set lets in
// all the readers waiting at the gate and it stays open for later ones. The local id must not be
// 0, because m_ulOwnerID uses 0 for "no owner".
CDistributedSingleWriterLocalMultiReader::CDistributedSingleWriterLocalMultiReader(
    uint16_t p_wId, uint32_t p_ulLocalSharerId)
    : id_(p_wId),
      local_id_(p_ulLocalSharerId),
      reader_gate_(std::make_unique<os::Event>(os::EventReset::kManual, true)),
      no_readers_(std::make_unique<os::Event>(os::EventReset::kManual, true)) {
  if (p_ulLocalSharerId == 0) LogAssertFailed(kSwmrSource, __LINE__, "p_ulLocalSharerId");
}

// Waits for readers only. It neither closes the gate nor sends anything to partners, so writers
// and partner commands must have finished, and no new caller may arrive, before destruction
// starts.
CDistributedSingleWriterLocalMultiReader::~CDistributedSingleWriterLocalMultiReader() {
  static constexpr char kMethod[] =
      "CDistributedSingleWriterLocalMultiReader::~CDistributedSingleWriterLocalMultiReader";
  LogDetail("%s: this = 0x%p", kMethod, static_cast<void*>(this));
  WaitWithoutLimit(kMethod, *no_readers_);
}

void CDistributedSingleWriterLocalMultiReader::RegisterDistSharer(
    CDistributedSingleWriterLocalMultiReaderSharer* p_pDistSharer) {
  if (p_pDistSharer == nullptr) {
    LogAssertFailed(kSwmrSource, __LINE__, "p_pDistSharer");
    return;
  }
  std::lock_guard hold(state_lock_);
  // Only the pointer is kept, so the sharer must stay alive until UnregisterDistSharer has
  // returned.
  sharers_.push_back(p_pDistSharer);
}

void CDistributedSingleWriterLocalMultiReader::UnregisterDistSharer(
    CDistributedSingleWriterLocalMultiReaderSharer* p_pDistSharer) {
  static constexpr char kMethod[] = "CDistributedSingleWriterLocalMultiReader::UnregisterDistSharer";
  std::lock_guard hold(state_lock_);
  const auto found = std::find(sharers_.begin(), sharers_.end(), p_pDistSharer);
  if (found == sharers_.end()) {
    LogAlways("%s: (SWMRid = 0x%X) Unregistration of sharer failed, sharer object 0x%p is not "
              "found in sharers list!",
              kMethod, id_, static_cast<void*>(p_pDistSharer));
  } else {
    sharers_.erase(found);
  }
  if (p_pDistSharer == nullptr) return;
  // An entry left here would make the next LeaveWriter send LEAVE_WRITER through a sharer that its
  // owner may have destroyed by then.
  std::erase(m_EntriesOnDistSharers, p_pDistSharer);
  // A partner that owned the lock can no longer send an accepted LEAVE_WRITER, since commands of
  // unregistered ids are refused; without this release, local readers would stay shut out until a
  // later writer came and went.
  if (m_bIsLockedAsWriter && m_ulOwnerID == p_pDistSharer->GetId()) {
    LogAlways("%s: (SWMRid = 0x%X) Object will be unlocked, because owner sharer is unregistered. "
              "Object state: m_bIsLockedAsWriter = %u, m_ulOwnerID = 0x%X, EntriesOnDist = %zu.",
              kMethod, id_, 1u, m_ulOwnerID, m_EntriesOnDistSharers.size());
    // The gate its ENTER_WRITER closed opens again: no writer holds the lock any more.
    LeaveWriterLocal();
    Unlock();
  }
}

void CDistributedSingleWriterLocalMultiReader::LogState(const char* method,
                                                        const char* when) const {
  std::lock_guard hold(state_lock_);
  LogDetail("%s: (SWMRid = 0x%X) %s: m_bIsLockedAsWriter = %u, m_ulOwnerID = 0x%X, "
            "EntriesOnDist = %zu.",
            method, id_, when, m_bIsLockedAsWriter ? 1u : 0u, m_ulOwnerID,
            m_EntriesOnDistSharers.size());
}

// Clears the ownership only; the caller holds state_lock_. The gate is handled apart because an
// expired partner lock is cleared with the gate still closed, while a normal leave opens it first.
void CDistributedSingleWriterLocalMultiReader::Unlock() {
  m_bIsLockedAsWriter = false;
  m_ulOwnerID = 0;
  lock_tick_ = 0;
}

CDistributedSingleWriterLocalMultiReaderSharer* CDistributedSingleWriterLocalMultiReader::FindSharer(
    uint32_t id) const {
  for (CDistributedSingleWriterLocalMultiReaderSharer* sharer : sharers_) {
    if (sharer->GetId() == id) return sharer;
  }
  return nullptr;
}

// Shuts out new local readers, then waits for those inside. Called with state_lock_ held, which
// cannot block the readers, as LeaveReader needs only readers_lock_. That lock is released before
// the wait, or the last reader could never leave.
void CDistributedSingleWriterLocalMultiReader::EnterWriterLocal() {
  {
    // Closed under the readers lock, so that a reader past the gate either is counted before
    // the wait below or sees the gate closed when it checks again.
    std::lock_guard hold(readers_lock_);
    reader_gate_->Reset();
  }
  WaitWithoutLimit("CDistributedSingleWriterLocalMultiReader::EnterWriterLocal", *no_readers_);
}

void CDistributedSingleWriterLocalMultiReader::LeaveWriterLocal() { reader_gate_->Set(); }

// Entries of one thread must not nest: if a writer closes the gate between two calls, it waits for
// the first entry to leave while the second waits at the gate. For the same reason a reader must
// leave before it calls EnterWriter.
void CDistributedSingleWriterLocalMultiReader::EnterReader() {
  static constexpr char kMethod[] = "CDistributedSingleWriterLocalMultiReader::EnterReader";
  for (;;) {
    // Waited for without readers_lock_: a reader holding it here would keep others from leaving,
    // and the writer that closed the gate would never see no_readers_ set.
    WaitWithoutLimit(kMethod, *reader_gate_);
    std::lock_guard hold(readers_lock_);
    // A writer may have closed the gate since this thread passed it.
    if (!IsSet(*reader_gate_)) continue;
    // Only the first reader in and the last one out touch the event. With two readers the count
    // goes 0, 1, 2, 1, 0: Reset happens at the first step and Set at the last, both under
    // readers_lock_ so that count and event agree.
    if (readers_count_++ == 0) no_readers_->Reset();
    LogDetail("%s: (SWMRid = 0x%X) readers count = %u", kMethod, id_, readers_count_);
    return;
  }
}

void CDistributedSingleWriterLocalMultiReader::LeaveReader() {
  static constexpr char kMethod[] = "CDistributedSingleWriterLocalMultiReader::LeaveReader";
  std::lock_guard hold(readers_lock_);
  if (readers_count_ == 0) {
    LogAssertFailed(kSwmrSource, __LINE__, "m_ulReadersCount > 0");
    return;
  }
  if (--readers_count_ == 0) no_readers_->Set();
  LogDetail("%s: (SWMRid = 0x%X) readers count = %u", kMethod, id_, readers_count_);
}

void CDistributedSingleWriterLocalMultiReader::EnterWriter() {
  static constexpr char kMethod[] = "CDistributedSingleWriterLocalMultiReader::EnterWriter";
  FunctionTracer tracer(kMethod);
  LogDetail("%s: (SWMRid = 0x%X) ENTERed", kMethod, id_);
  LogState(kMethod, "state before");
  DistributedBackoff backoff(kMethod, kSwmrIdName, id_, false);
  for (bool first = true;; first = false) {
    // Paused with neither state_lock_ nor writer_lock_ held by this attempt, so partners' commands
    // and the current owner's LeaveWriter can get through meanwhile.
    if (!first) backoff.Pause();
    state_lock_.Enter();
    if (m_bIsLockedAsWriter && m_ulOwnerID != local_id_) {
      // A partner's lock expires only when someone else asks for it, here or in PushLocked. The
      // condition is tested again below because this call may just have freed the lock.
      CheckDistSharerEntriesTimeout();
      if (m_bIsLockedAsWriter && m_ulOwnerID != local_id_) {
        LogDetail("%s: (SWMRid = 0x%X) object is locked by dist sharer ID 0x%X.", kMethod, id_,
                  m_ulOwnerID);
        state_lock_.Leave();
        continue;
      }
    }
    // Tried, not waited for: the thread that holds writer_lock_ needs state_lock_, held here, to
    // get through LeaveWriter, so waiting would deadlock.
    if (!writer_lock_.TryEnter()) {
      LogDetail("%s: (SWMRid = 0x%X) object is locked by another thread.", kMethod, id_);
      state_lock_.Leave();
      continue;
    }
    uint32_t result = 0;
    if (EnterWriterOnTheDistributeSharersSide(&result)) break;
    // Takes back what the partners asked earlier had accepted. If P accepted and Q answered busy,
    // P gets LEAVE_WRITER now, so it is not held by a node that is only backing off.
    LeaveWriterOnTheDistributeSharersSide(&result);
    writer_lock_.Leave();
    state_lock_.Leave();
  }
  // Reached with state_lock_ and writer_lock_ still held from the last pass. Readers are shut out
  // only once the partners have let this node in, so a failed pass does not close the gate.
  EnterWriterLocal();
  // No lock_tick_ is set for a local owner: the time-out applies only to a lock that a partner
  // holds.
  if (!m_bIsLockedAsWriter) {
    m_bIsLockedAsWriter = true;
    m_ulOwnerID = local_id_;
    LogDetail("%s: (SWMRid = 0x%X) localsharerID = 0x%X, local ENTER ACCEPTED.", kMethod, id_,
              local_id_);
    LogState(kMethod, "state after");
  }
  state_lock_.Leave();
}

void CDistributedSingleWriterLocalMultiReader::LeaveWriter() {
  static constexpr char kMethod[] = "CDistributedSingleWriterLocalMultiReader::LeaveWriter";
  FunctionTracer tracer(kMethod);
  LogDetail("%s: (SWMRid = 0x%X) ENTERed", kMethod, id_);
  LogState(kMethod, "state before");
  DistributedBackoff backoff(kMethod, kSwmrIdName, id_, false);
  for (bool first = true;; first = false) {
    if (!first) backoff.Pause();
    state_lock_.Enter();
    uint32_t result = 0;
    // In this case and the next the caller does not hold the lock, so partners, gate and
    // writer_lock_ are left alone; the break keeps state_lock_ held for the common exit below.
    if (!m_bIsLockedAsWriter) {
      LogAlways("%s: (SWMRid = 0x%X) local LEAVE_WRITER failed! Try to leave from unlocked "
                "object.",
                kMethod, id_);
      break;
    }
    if (m_ulOwnerID != local_id_) {
      LogAlways("%s: (SWMRid = 0x%X) local LEAVE_WRITER failed! Local sharer is not owner.",
                kMethod, id_);
      break;
    }
    // A busy partner keeps the whole lock held: gate closed and owner unchanged until a later
    // pass. Partners that have already answered are off the list by then, so only the remaining
    // ones are asked again.
    if (!LeaveWriterOnTheDistributeSharersSide(&result) && result == kDistributedBusy) {
      state_lock_.Leave();
      continue;
    }
    LeaveWriterLocal();
    Unlock();
    writer_lock_.Leave();
    break;
  }
  LogState(kMethod, "state after");
  state_lock_.Leave();
}

// Runs under state_lock_, which the sends do not release. When two nodes ask each other at once,
// each finds the other's state lock taken, both get BUSY, and both withdraw and back off instead
// of waiting for each other. With no sharers, or none reachable, it returns true and the lock is a
// local one.
bool CDistributedSingleWriterLocalMultiReader::EnterWriterOnTheDistributeSharersSide(
    uint32_t* result) {
  static constexpr char kMethod[] =
      "CDistributedSingleWriterLocalMultiReader::EnterWriterOnTheDistributeSharersSide";
  bool entered = true;
  for (CDistributedSingleWriterLocalMultiReaderSharer* sharer : sharers_) {
    if (!sharer->IsConnectionValid()) {
      LogDetail("%s: (SWMRid = 0x%X) send ENTER to sharer(Id = 0x%X) will be skipped, connection "
                "is not valid. Object on the sharer side must be released by timeout.",
                kMethod, id_, sharer->GetId());
      continue;
    }
    uint32_t answer = 0;
    if (!sharer->SendCommand(id_, DIST_SW_LOCAL_MR_COMMAND_ID_ENTER_WRITER, &answer)) continue;
    if (answer == kDistributedAccepted) {
      // Only sharers that accepted are recorded, since only they hold an entry that a later
      // LEAVE_WRITER must release.
      m_EntriesOnDistSharers.push_back(sharer);
    } else if (answer == kDistributedUnknownId) {
      LogDetail("%s: (SWMRid = 0x%X) this SWMR id isn't supported by dist sharer(Id = 0x%X) and "
                "will be ignored.",
                kMethod, id_, sharer->GetId());
    } else if (answer == kDistributedBusy) {
      LogDetail("%s: (SWMRid = 0x%X) ENTER command on dist sharer(Id = 0x%X) can't be complete. "
                "Sharer return BUSY.",
                kMethod, id_, sharer->GetId());
      *result = kDistributedBusy;
      // One busy or refusing partner ends the round and the rest are not asked. The entries gained
      // so far stay listed for the caller to give back.
      entered = false;
      break;
    } else {
      LogDetail("%s: (SWMRid = 0x%X) ENTER command on dist sharer(Id = 0x%X) REFUSED(cmd result "
                "code %u).",
                kMethod, id_, sharer->GetId(), answer);
      *result = answer;
      entered = false;
      break;
    }
  }
  LogDetail("%s: (SWMRid = 0x%X) return %s.", kMethod, id_, entered ? "TRUE" : "FALSE");
  return entered;
}

bool CDistributedSingleWriterLocalMultiReader::LeaveWriterOnTheDistributeSharersSide(
    uint32_t* result) {
  static constexpr char kMethod[] =
      "CDistributedSingleWriterLocalMultiReader::LeaveWriterOnTheDistributeSharersSide";
  // Works from the front and drops each sharer once it is dealt with, even if it was unreachable
  // or refused, so one lost partner cannot block the leave. Only BUSY stops the loop, with that
  // sharer still in front: from P, Q with Q busy, the list keeps Q alone and the next call starts
  // there.
  while (!m_EntriesOnDistSharers.empty()) {
    CDistributedSingleWriterLocalMultiReaderSharer* sharer = m_EntriesOnDistSharers.front();
    uint32_t answer = 0;
    if (!sharer->IsConnectionValid()) {
      LogDetail("%s: (SWMRid = 0x%X) send LEAVE to sharer(Id = 0x%X) will be skipped, connection "
                "is not valid. Object on the sharer side must be released by timeout.",
                kMethod, id_, sharer->GetId());
    } else if (!sharer->SendCommand(id_, DIST_SW_LOCAL_MR_COMMAND_ID_LEAVE_WRITER, &answer)) {
      LogDetail("%s: (SWMRid = 0x%X) SendCommand(DIST_SW_LOCAL_MR_COMMAND_ID_LEAVE_WRITER) to "
                "sharer(Id = 0x%X) failed. Object the sharer side must be released by timeout.",
                kMethod, id_, sharer->GetId());
    } else if (answer == kDistributedBusy) {
      LogDetail("%s: (SWMRid = 0x%X) LEAVE command on dist sharer(Id = 0x%X) can't be complete. "
                "Sharer return BUSY.",
                kMethod, id_, sharer->GetId());
      *result = kDistributedBusy;
      return false;
    } else if (answer != kDistributedAccepted) {
      LogAlways("%s: *WARNING* (SWMRid = 0x%X) LEAVE command on dist sharer(Id = 0x%X) refused.",
                kMethod, id_, sharer->GetId());
    }
    m_EntriesOnDistSharers.erase(m_EntriesOnDistSharers.begin());
  }
  return true;
}

// Expires a partner's lock only when more than the limit has passed. With a limit of 30000 ms and
// acceptance at tick 1000, a request at 31000 still finds it held, and one at 31001 frees it. The
// former owner's late LEAVE_WRITER is then refused, as it is no longer the owner.
void CDistributedSingleWriterLocalMultiReader::CheckDistSharerEntriesTimeout() {
  if (!m_bIsLockedAsWriter || m_ulOwnerID == local_id_ ||
      os::TickElapsed(lock_tick_, os::TickCount()) <= kDistributedLockTimeoutMs) {
    return;
  }
  LogAlways("%s: (SWMRid = 0x%X) Entry lock timeout(%u ms) is occurred, object state: "
            "m_bIsLockedAsWriter = %u, m_ulOwnerID = 0x%X, EntriesOnDist = %zu",
            "CDistributedSingleWriterLocalMultiReader::CheckDistSharerEntriesTimeout", id_,
            kDistributedLockTimeoutMs, 1u, m_ulOwnerID, m_EntriesOnDistSharers.size());
  // The gate stays closed: the writer that asked takes the lock next and opens it when it leaves.
  Unlock();
}

uint32_t CDistributedSingleWriterLocalMultiReader::PushCommandFromSharer(uint32_t p_ulDistSharerId,
                                                                         uint32_t p_CommandId) {
  // A zero is logged but not turned away here: the checks further down decide, and command 0 ends
  // as an unknown command.
  if (p_ulDistSharerId == 0) LogAssertFailed(kSwmrSource, __LINE__, "p_ulDistSharerId");
  if (p_CommandId == 0) LogAssertFailed(kSwmrSource, __LINE__, "p_CommandId");
  // Answering BUSY at once keeps the sending node, which holds its own state lock during the send,
  // from waiting on a node that may be sending to it.
  if (!state_lock_.TryEnter()) {
    LogDetail("%s: (SWMRid = 0x%X) sharerID = 0x%X, cmdID = %u, result = BUSY (object is busy "
              "now).",
              kSwmrPush, id_, p_ulDistSharerId, p_CommandId);
    return kDistributedBusy;
  }
  CriticalSectionLeaver leave(&state_lock_);
  // Only registered partners may take the lock, so that UnregisterDistSharer can free whatever a
  // departing one owns.
  if (FindSharer(p_ulDistSharerId) == nullptr) {
    LogDetail("%s: (SWMRid = 0x%X) sharerID = 0x%X, cmdID = %u, result = REFUSED (unknown sharer "
              "ID).",
              kSwmrPush, id_, p_ulDistSharerId, p_CommandId);
    return kDistributedRefused;
  }
  LogState(kSwmrPush, "state before");
  const uint32_t result = PushLocked(p_ulDistSharerId, p_CommandId);
  LogState(kSwmrPush, "State after");
  LogDetail("%s: (SWMRid = 0x%X) return %s.", kSwmrPush, id_,
            result == kDistributedAccepted ? "ACCEPTED" : "REFUSED");
  return result;
}

// Runs with state_lock_ held by PushCommandFromSharer, so the test of the owner and its change are
// one step to other threads.
uint32_t CDistributedSingleWriterLocalMultiReader::PushLocked(uint32_t sender, uint32_t command) {
  if (command == DIST_SW_LOCAL_MR_COMMAND_ID_ENTER_WRITER) {
    // Only a different node's request can expire the lock; a second ENTER_WRITER from the owner
    // itself is refused, as entries do not nest.
    if (m_bIsLockedAsWriter && m_ulOwnerID != sender) CheckDistSharerEntriesTimeout();
    if (!m_bIsLockedAsWriter) {
      EnterWriterLocal();
      m_bIsLockedAsWriter = true;
      m_ulOwnerID = sender;
      // Taken after the local readers have left, so the time spent waiting for them does not count
      // towards the partner's limit.
      lock_tick_ = os::TickCount();
      LogDetail("%s: (SWMRid = 0x%X) sharerID = 0x%X, cmdID = %u(ENTER_WRITER), result = "
                "ACCEPTED.",
                kSwmrPush, id_, sender, command);
      return kDistributedAccepted;
    }
    LogDetail("%s: (SWMRid = 0x%X) sharerID = 0x%X, ownerID = 0x%X, cmdID = %u(ENTER_WRITER), "
              "ownerId result = REFUSED (sharer is not owner).",
              kSwmrPush, id_, sender, m_ulOwnerID, command);
    return kDistributedRefused;
  }
  if (command == DIST_SW_LOCAL_MR_COMMAND_ID_LEAVE_WRITER) {
    if (!m_bIsLockedAsWriter) {
      LogDetail("%s: (SWMRid = 0x%X) sharerID = 0x%X, cmdID = %u(LEAVE_WRITER), result = REFUSED "
                "(object is not locked by writer).",
                kSwmrPush, id_, sender, command);
      return kDistributedRefused;
    }
    // Keeps a partner whose lock expired and went to another node from releasing the new owner's
    // lock with its late leave.
    if (m_ulOwnerID != sender) {
      LogDetail("%s: (SWMRid = 0x%X) sharerID = 0x%X, cmdID = %u(LEAVE_WRITER), result = REFUSED "
                "(sharer is not owner).",
                kSwmrPush, id_, sender, command);
      return kDistributedRefused;
    }
    LeaveWriterLocal();
    Unlock();
    LogDetail("%s: (SWMRid = 0x%X) sharerID = 0x%X, cmdID = %u(LEAVE_WRITER), result = ACCEPTED.",
              kSwmrPush, id_, sender, command);
    return kDistributedAccepted;
  }
  LogDetail("%s: (SWMRid = 0x%X) sharerID = 0x%X, cmdID = %u, result = REFUSED (unknown command "
            "code).",
            kSwmrPush, id_, sender, command);
  return kDistributedRefused;
}

}  // namespace duplane
