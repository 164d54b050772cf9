// One trip to the disk for many durable writes of a file (group commit): a writer copies its
// data into the system's cache, then awaits a flush of the file's data that began after its copy
// ended. Up to a fixed number of flushes run side by side, each in a slot of its own (the file
// gives each slot a descriptor of its own); a writer that arrives while a slot is free starts a
// flush at once, and the writers that arrive while every slot is taken share the next, which
// starts as soon as a slot frees (no timer, nothing polls, no added wait when the file is idle).
//
// A failed flush fails every writer it covered. A writeback that failed is reported once to
// each descriptor, so a flush that covers a writer may report success while an earlier one, or
// one beside it in another slot, took the writer's pages to the disk and failed: a writer
// therefore marks the failures so far before its copy (MarkBeforeCopy), and fails too when any
// flush failed after its mark and before its own ended.
//
// A writer either waits (Await: when a slot is free it runs the flush itself) or joins and goes
// on (Join: its completion runs on the thread that runs the flush, never on the joining one, so
// a thread that must not wait for the disk may join). Flushes that no waiting writer runs are
// run by the runner given (the image module's workers), or by the writer that ran the one before.
//
// Any number of threads may await and join at once. The flush itself is given, so that its
// failures can be shown without a failing disk.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/os/error.h"

namespace image_device {

class SharedFlush {
 public:
  // Flushes the file's data through the descriptor of slot `slot` (below the slots given).
  using FlushCall = std::function<os::ErrorCode(size_t slot)>;
  using Job = void (*)(void* owner, void* item);
  // Runs job(owner, item) on another thread: false when it cannot.
  using Runner = std::function<bool(Job job, void* owner, void* item)>;
  using Done = void (*)(void* owner, void* item, os::ErrorCode error);
  // The failures reported before a writer's copy.
  struct Mark {
    uint64_t failures = 0;
  };

  // `slots` flushes at most run at once (at least one). `waiting`, when given, is told (under
  // the flush's lock) each time a caller of Await starts to wait rather than flush: how a test
  // knows a caller arrived while every slot was taken, or while its round was to be begun by
  // another.
  SharedFlush(FlushCall flush, size_t slots, std::function<void()> waiting = {});
  SharedFlush(const SharedFlush&) = delete;
  SharedFlush& operator=(const SharedFlush&) = delete;

  // Where the flushes that only joined writers await run; set before the first Join.
  void SetRunner(Runner runner) { runner_ = std::move(runner); }

  // Taken before the writer copies its data into the cache, and given to Await or Join.
  Mark MarkBeforeCopy();
  // Returns once a flush that began after the call has ended, with that flush's result, or the
  // failure of one that ended after `mark` was taken. The calling thread runs the flush itself
  // when a slot is free.
  os::ErrorCode Await(Mark mark);
  // The same without waiting: `done(owner, item, result)` runs once that flush has ended, on
  // the thread that ran it (the runner's, or another writer's), never within this call unless
  // the runner cannot take the flush.
  void Join(Mark mark, Done done, void* owner, void* item);
  // A write made durable on its own range (FUA with write-back on), not by these flushes, ends
  // with `written`, its own result: the system reports a failed writeback of the file once per
  // descriptor, so the write that synchronised through the file's main descriptor may have been
  // told of another's lost pages, and the other told nothing. Its failure is counted as a
  // failed flush's is (later whole flushes, and writers whose mark it passed, learn of it); and
  // it fails as well when any failure was counted after `mark` (taken before its copy): it may
  // so fail though its own pages were fine, but never answers success for lost ones.
  os::ErrorCode EndDurableWrite(Mark mark, os::ErrorCode written);
  // One party that flushes of everything cached so far vouch to: one initiator's session, or
  // one of the file's own users of such flushes (the write-back switch, a snapshot's creation).
  // The cached writes such a flush vouches for may have been lost by a writeback that an
  // earlier flush, through its own descriptor or this one, was told of and reported to its own
  // writers only; so each party learns of every failure once, at its next whole flush, whatever
  // whole flushes of other parties ran between. A new party learns of every failure since the
  // flush was made. Kept by its owner, moved only by AwaitWhole.
  struct WholeFlushReader {
    std::atomic<uint64_t> failures{0};  // those the party has been told of
  };
  // A flush of everything cached so far for `reader`: as Await, failing on any failure the
  // party has not been told of yet, which it then has (also when two of its flushes overlap).
  os::ErrorCode AwaitWhole(WholeFlushReader& reader);

 private:
  // The writers one flush covers.
  struct Round {
    std::condition_variable ended;  // with lock_
    bool done = false;
    os::ErrorCode error = os::kErrorSuccess;  // the flush's own result
    // When it ended: the failures reported so far and the last of them.
    uint64_t failures = 0;
    os::ErrorCode last_failure = os::kErrorSuccess;
    size_t waiting = 0;  // writers in Await
    struct Joined {
      Mark mark;
      Done done;
      void* owner;
      void* item;
    };
    std::vector<Joined> joined;
    // What a writer that marked `mark` learns of it.
    os::ErrorCode ResultFor(Mark mark) const;
  };

  // Await, telling too the failures counted when the flush that ended it ended, every one of
  // which past `mark` its result reports.
  os::ErrorCode AwaitRound(Mark mark, uint64_t* failures_at_end);

  // Starts next_ in a free slot (reserved by the caller: running_ counts it) and, while the
  // runner cannot take the round that then waits, runs that one too (claimed); lock_ held on
  // entry, released on return. After each flush the next round goes to a writer waiting in it,
  // else to the runner, before the joined writers of the one that ended are completed, so that
  // the next flush runs beside their completions.
  void Lead(std::unique_lock<std::mutex>& hold);
  // Hands next_ to the runner (a slot reserved and the round claimed for it): false when it
  // cannot take it.
  bool Hand();
  static void RunHanded(void* flush, void* unused);

  const FlushCall flush_;
  const size_t slots_;
  const std::function<void()> waiting_;
  Runner runner_;
  std::mutex lock_;
  size_t running_ = 0;              // guarded by lock_: flushes running, or slots reserved
  std::vector<size_t> free_slots_;  // guarded by lock_
  uint64_t failures_ = 0;           // guarded by lock_: flushes that failed
  os::ErrorCode last_failure_ = os::kErrorSuccess;  // guarded by lock_
  std::shared_ptr<Round> next_;  // guarded by lock_: the round the writers arriving now join
  // Guarded by lock_: a slot is reserved for next_ and the runner, or the thread that ran the
  // flush before, is to begin it; no one else does, so that its writers, which keep the file
  // open, are still there when it does.
  bool next_claimed_ = false;
};

}  // namespace image_device
