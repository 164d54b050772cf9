// CDistributedSingleWriterLocalMultiReader: a reader-writer lock of a mirrored device whose
// writer is exclusive across all its nodes and whose readers are local. Any number of threads of
// one node read at once; a writer on any node keeps the readers of every node out, and at most
// one node writes at a time. Its cross-node part works like the distributed critical section
// (same sharer ids, back-off and answers), but a node writes at most once (no entry ids, no
// nesting), and a partner's write lock expires as a whole after 30 s, without notice to that
// partner, once another writer asks.
//
// Every operation may be called from any thread; a writer thread calls LeaveWriter before it
// calls EnterWriter again.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mirror_plugin/runtime/locks.h"

namespace os {
class Event;
}

namespace duplane {

inline constexpr uint32_t DIST_SW_LOCAL_MR_COMMAND_ID_ENTER_WRITER = 1;
inline constexpr uint32_t DIST_SW_LOCAL_MR_COMMAND_ID_LEAVE_WRITER = 2;

// The single-writer locks of the mirrored device.
inline constexpr uint16_t kSingleWriterPartners = 0xCCC7;
inline constexpr uint16_t kSingleWriterAlua = 0xCCCA;

// One partner as a single-writer lock sees it. Made on a thread, it seeds that thread's back-off
// generator with the time.
class CDistributedSingleWriterLocalMultiReaderSharer {
 public:
  explicit CDistributedSingleWriterLocalMultiReaderSharer(uint32_t id);
  CDistributedSingleWriterLocalMultiReaderSharer(
      const CDistributedSingleWriterLocalMultiReaderSharer&) = delete;
  CDistributedSingleWriterLocalMultiReaderSharer& operator=(
      const CDistributedSingleWriterLocalMultiReaderSharer&) = delete;

  uint32_t GetId() const { return id_; }
  // True when delivered and answered into `*result`; false when not delivered.
  virtual bool SendCommand(uint16_t lock_id, uint32_t command_id, uint32_t* result) = 0;
  virtual bool IsConnectionValid() = 0;

 protected:
  ~CDistributedSingleWriterLocalMultiReaderSharer() = default;

 private:
  const uint32_t id_;
};

class CDistributedSingleWriterLocalMultiReader {
 public:
  CDistributedSingleWriterLocalMultiReader(uint16_t p_wId, uint32_t p_ulLocalSharerId);
  // Waits until every local reader has left.
  ~CDistributedSingleWriterLocalMultiReader();
  CDistributedSingleWriterLocalMultiReader(const CDistributedSingleWriterLocalMultiReader&) =
      delete;
  CDistributedSingleWriterLocalMultiReader& operator=(
      const CDistributedSingleWriterLocalMultiReader&) = delete;

  uint16_t id() const { return id_; }

  void RegisterDistSharer(CDistributedSingleWriterLocalMultiReaderSharer* p_pDistSharer);
  // Also frees the lock when the sharer's node owns it, and lets the local readers in again.
  void UnregisterDistSharer(CDistributedSingleWriterLocalMultiReaderSharer* p_pDistSharer);

  void EnterWriter();
  void LeaveWriter();
  void EnterReader();
  void LeaveReader();

  // A partner's command: 1, 2 or 3 (busy). Never waits for the state lock; an accepted
  // ENTER_WRITER waits for this node's readers to leave.
  uint32_t PushCommandFromSharer(uint32_t p_ulDistSharerId, uint32_t p_CommandId);

 private:
  bool EnterWriterOnTheDistributeSharersSide(uint32_t* result);
  bool LeaveWriterOnTheDistributeSharersSide(uint32_t* result);
  void CheckDistSharerEntriesTimeout();
  void EnterWriterLocal();
  void LeaveWriterLocal();
  CDistributedSingleWriterLocalMultiReaderSharer* FindSharer(uint32_t id) const;
  // Takes the state lock (again) for the line.
  void LogState(const char* method, const char* when) const;
  void Unlock();
  uint32_t PushLocked(uint32_t sender, uint32_t command);

  const uint16_t id_;
  const uint32_t local_id_;
  mutable CriticalSection state_lock_;  // recursive: the steps below take it again
  bool m_bIsLockedAsWriter = false;
  uint32_t m_ulOwnerID = 0;
  uint32_t lock_tick_ = 0;  // when a partner's ENTER_WRITER was accepted
  std::vector<CDistributedSingleWriterLocalMultiReaderSharer*> m_EntriesOnDistSharers;
  std::vector<CDistributedSingleWriterLocalMultiReaderSharer*> sharers_;
  CriticalSection writer_lock_;
  std::unique_ptr<os::Event> reader_gate_;  // open while no writer of any node holds the lock
  std::unique_ptr<os::Event> no_readers_;   // set while no local reader is inside
  CriticalSection readers_lock_;            // guards the count and no_readers_
  uint32_t readers_count_ = 0;
};

}  // namespace duplane
