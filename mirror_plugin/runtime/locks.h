// The plug-in's locks and their scope guards. Critical sections are recursive per thread. The
// multi-reader single-writer lock lets readers share and a writer exclude them, with a gate that
// holds new readers back while a writer waits for the readers already inside; its recursive
// variant counts a thread that enters as reader again only once, and its writer opens the gate
// again while readers inside stay long.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "mirror_plugin/runtime/fn_common.h"
#include "mirror_plugin/runtime/lock_order.h"
#include "platform/os/sync.h"

namespace duplane {

using CriticalSection = os::RecursiveMutex;
using SrwLock = os::ReaderWriterLock;

// A critical section that counts its entries, so that its owner can be destroyed while it
// still holds the section. Destroy it only on a thread that holds it, or when none does.
class CountingCriticalSection {
 public:
  // `rank`: the section's place in the order of lock_order.h (none by default).
  explicit CountingCriticalSection(LockRank rank = LockRank::kNone) : rank_(rank) {}
  // Leaves the section once for every entry still counted.
  ~CountingCriticalSection();
  CountingCriticalSection(const CountingCriticalSection&) = delete;
  CountingCriticalSection& operator=(const CountingCriticalSection&) = delete;

  void Enter();
  void Leave();
  int32_t EntryCount() const { return count_.load(); }

 private:
  CriticalSection section_;
  std::atomic<int32_t> count_{0};
  const LockRank rank_;
};

// Enters a CountingCriticalSection for its scope.
class CountingCriticalSectionGuard {
 public:
  explicit CountingCriticalSectionGuard(CountingCriticalSection* section) : section_(section) {
    section_->Enter();
  }
  ~CountingCriticalSectionGuard() { section_->Leave(); }
  CountingCriticalSectionGuard(const CountingCriticalSectionGuard&) = delete;
  CountingCriticalSectionGuard& operator=(const CountingCriticalSectionGuard&) = delete;

 private:
  CountingCriticalSection* section_;
};

// Leaves a critical section that the caller has already entered when the scope ends.
class CriticalSectionLeaver {
 public:
  explicit CriticalSectionLeaver(CriticalSection* section) : section_(section) {}
  ~CriticalSectionLeaver() { section_->Leave(); }
  CriticalSectionLeaver(const CriticalSectionLeaver&) = delete;
  CriticalSectionLeaver& operator=(const CriticalSectionLeaver&) = delete;

 private:
  CriticalSection* section_;
};

// Hold an SRW lock shared or exclusive for their scope.
class SrwSharedGuard {
 public:
  explicit SrwSharedGuard(SrwLock* lock) : lock_(lock) { lock_->EnterShared(); }
  ~SrwSharedGuard() { lock_->LeaveShared(); }
  SrwSharedGuard(const SrwSharedGuard&) = delete;
  SrwSharedGuard& operator=(const SrwSharedGuard&) = delete;

 private:
  SrwLock* lock_;
};

class SrwExclusiveGuard {
 public:
  explicit SrwExclusiveGuard(SrwLock* lock) : lock_(lock) { lock_->EnterExclusive(); }
  ~SrwExclusiveGuard() { lock_->LeaveExclusive(); }
  SrwExclusiveGuard(const SrwExclusiveGuard&) = delete;
  SrwExclusiveGuard& operator=(const SrwExclusiveGuard&) = delete;

 private:
  SrwLock* lock_;
};

// Multi-reader single-writer lock. A writer enters the gate and waits for the readers inside to
// leave; while it holds the gate, new readers wait at it. The writer may also enter as reader.
// A reader that finds no writer enters and leaves with two atomic counts alone, touching no
// mutex and no event; the event that wakes a waiting writer is set only while one waits.
class MRSW_Lock {
 public:
  MRSW_Lock() = default;
  // Waits until no reader is inside.
  ~MRSW_Lock();
  MRSW_Lock(const MRSW_Lock&) = delete;
  MRSW_Lock& operator=(const MRSW_Lock&) = delete;

  void enter_reader();
  // Enters as a reader only when no writer is inside or waiting: never waits.
  bool try_enter_reader();
  void release_reader();
  void enter_writer();
  // As enter_writer, for a lock whose readers may wait for what only further readers bring
  // about (a partner's answer, which waits for that partner's own command to be taken here):
  // while the readers inside stay longer than `hold_ms`, the gate opens to new readers for up
  // to `hold_ms` and then closes for the next try, so that no reader inside waits for good
  // behind the writer that waits for it. Every writer still gets in once the slow readers are
  // gone: the gate holds new readers back for `hold_ms` of each try.
  void enter_writer_giving_way(uint32_t hold_ms);
  void leave_writer();

  int32_t reader_count() const { return readers_.load(); }
  // True while a writer waits in enter_writer or enter_writer_giving_way (also while it gives
  // way) or is inside.
  bool writer_wanted() const { return wanting_.load() > 0; }
  // Blocks until no reader is inside.
  void WaitForNoReaders();
  // The same for at most `timeout_ms` of the current clock: whether no reader is inside.
  bool WaitForNoReadersWithin(uint32_t timeout_ms);

 private:
  CriticalSection gate_;
  std::atomic<int32_t> writers_{0};  // entries of the gate's holder as writer
  std::atomic<int32_t> readers_{0};
  std::atomic<int32_t> waiting_{0};  // threads in WaitForNoReaders
  std::atomic<int32_t> wanting_{0};  // writers from enter_writer(_giving_way) to leave_writer
  os::Event no_readers_{os::EventReset::kManual, false};
};

// Hold an MRSW_Lock as a reader or as the writer for their scope.
class MrswReadGuard {
 public:
  explicit MrswReadGuard(MRSW_Lock* lock) : lock_(lock) { lock_->enter_reader(); }
  ~MrswReadGuard() { lock_->release_reader(); }
  MrswReadGuard(const MrswReadGuard&) = delete;
  MrswReadGuard& operator=(const MrswReadGuard&) = delete;

 private:
  MRSW_Lock* lock_;
};

class MrswWriteGuard {
 public:
  explicit MrswWriteGuard(MRSW_Lock* lock) : lock_(lock) { lock_->enter_writer(); }
  ~MrswWriteGuard() { lock_->leave_writer(); }
  MrswWriteGuard(const MrswWriteGuard&) = delete;
  MrswWriteGuard& operator=(const MrswWriteGuard&) = delete;

 private:
  MRSW_Lock* lock_;
};

// The multi-reader single-writer lock whose readers may nest: a thread already inside as a
// reader is not counted again. Each thread lists the locks it is inside in a table of its own
// (room for kNestedReaderRoom locks at once; a thread past that is counted but not listed, and
// its leave reports it), so no reader takes a lock of the list's. Statements about nesting go
// to the log under the lock's category. Its readers may send to partners while inside, so its
// writer gives way to new readers while those inside stay (MRSW_Lock::enter_writer_giving_way).
class MRSW_Lock_Recursive_Reader_Entrance {
 public:
  // `rank`: the lock's place in the order of lock_order.h (none by default).
  static constexpr int kNestedReaderRoom = 16;
  // How long the writer keeps new readers back at a time while the readers inside stay: far
  // longer than a reader that sends nothing stays, far shorter than a partner's time-out.
  static constexpr uint32_t kWriterHoldMs = 50;

  explicit MRSW_Lock_Recursive_Reader_Entrance(int32_t log_category,
                                               LockRank rank = LockRank::kNone)
      : log_category_(log_category), rank_(rank) {}
  MRSW_Lock_Recursive_Reader_Entrance(const MRSW_Lock_Recursive_Reader_Entrance&) = delete;
  MRSW_Lock_Recursive_Reader_Entrance& operator=(const MRSW_Lock_Recursive_Reader_Entrance&) =
      delete;

  // True when the calling thread was counted as a new reader, false when it already was one.
  bool enter_reader();
  // Takes the calling thread out; only after an enter_reader that returned true.
  void leave_reader();
  void enter_writer();
  void leave_writer();
  int32_t reader_count() const { return lock_.reader_count(); }
  // True while a writer (a partner's removal or addition, the device's close) waits for the
  // readers inside or is inside: a reader that would stay long may leave and come back.
  bool writer_wanted() const { return lock_.writer_wanted(); }
  // Signalled from a writer's enter_writer until the last writer's leave_writer: a reader that
  // waits long for something else inside a hold it cannot leave ends its wait on it.
  os::Waitable& writer_wanted_event() { return writer_wanted_event_; }

  // A read scope: enters at construction, leaves at destruction only when it entered.
  class Reader_Owner {
   public:
    explicit Reader_Owner(MRSW_Lock_Recursive_Reader_Entrance* lock)
        : lock_(lock), entered_(lock->enter_reader()) {}
    ~Reader_Owner();
    Reader_Owner(const Reader_Owner&) = delete;
    Reader_Owner& operator=(const Reader_Owner&) = delete;

    bool entered() const { return entered_; }

   private:
    MRSW_Lock_Recursive_Reader_Entrance* lock_;
    bool entered_;
  };

 private:
  MRSW_Lock lock_;
  const int32_t log_category_;
  const LockRank rank_;
  std::atomic<int32_t> writers_wanting_{0};  // from enter_writer to leave_writer
  os::Event writer_wanted_event_{os::EventReset::kManual, false};
};

// A critical section that is deleted at most once, whoever asks first.
class OnceCriticalSection {
 public:
  OnceCriticalSection() { section_.emplace(); }
  OnceCriticalSection(const OnceCriticalSection&) = delete;
  OnceCriticalSection& operator=(const OnceCriticalSection&) = delete;

  void Enter() { section_->Enter(); }
  void Leave() { section_->Leave(); }
  // Deletes the section the first time; later calls do nothing. No thread may hold or wait for
  // it then.
  void Delete();
  bool IsDeleted() const { return deleted_.load(); }

 private:
  std::optional<CriticalSection> section_;
  std::atomic<bool> deleted_{false};
};

}  // namespace duplane
