// One trip to the disk for many durable writes of a file (group commit): a writer copies its
// data into the system's cache, then awaits a flush of the file's data that began after its copy
// ended. Flushes run one at a time; the writers that arrive while one runs share the next, which
// starts as soon as the running one ends (no timer, nothing polls, no added wait when the file
// is idle). A failed flush fails every writer it covered, and the writers that arrived while it
// ran as well: the writeback that failed may have taken their pages too, and the system reports
// a writeback error to one flush only.
//
// A writer either waits (Await: when no flush runs it runs one itself) or joins and goes on
// (Join: its completion runs on the thread that runs the flush, never on the joining one, so a
// thread that must not wait for the disk may join). Flushes that no waiting writer runs are run
// by the runner given (the image module's workers), or by the writer that ran the one before.
//
// Any number of threads may await and join at once. The flush itself is given, so that its
// failures can be shown without a failing disk.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/os/error.h"

namespace image_device {

class SharedFlush {
 public:
  using FlushCall = std::function<os::ErrorCode()>;
  using Job = void (*)(void* owner, void* item);
  // Runs job(owner, item) on another thread: false when it cannot.
  using Runner = std::function<bool(Job job, void* owner, void* item)>;
  using Done = void (*)(void* owner, void* item, os::ErrorCode error);

  // `waiting`, when given, is told (under the flush's lock) each time a caller starts to wait
  // for a running flush to end: how a test knows a caller arrived while one ran.
  explicit SharedFlush(FlushCall flush, std::function<void()> waiting = {})
      : flush_(std::move(flush)), waiting_(std::move(waiting)) {}
  SharedFlush(const SharedFlush&) = delete;
  SharedFlush& operator=(const SharedFlush&) = delete;

  // Where the flushes that only joined writers await run; set before the first Join.
  void SetRunner(Runner runner) { runner_ = std::move(runner); }

  // Returns once a flush that began after the call has ended, with that flush's result (or the
  // failure of the one that ran while it waited). The calling thread runs the flush itself when
  // none is running.
  os::ErrorCode Await();
  // The same without waiting: `done(owner, item, result)` runs once that flush has ended, on
  // the thread that ran it (the runner's, or another writer's), never within this call unless
  // the runner cannot take the flush.
  void Join(Done done, void* owner, void* item);

 private:
  // The writers one flush covers.
  struct Round {
    std::condition_variable ended;  // with lock_
    bool done = false;
    os::ErrorCode error = os::kErrorSuccess;  // preset with the failure of the flush it waited for
    size_t waiting = 0;                       // writers in Await
    struct Joined {
      Done done;
      void* owner;
      void* item;
    };
    std::vector<Joined> joined;
  };

  // Runs next_ and, while the runner cannot take it, the round after (running_ set on entry);
  // lock_ held on entry, released on return. After each flush the next round goes to a writer
  // waiting in it, else to the runner, before the joined writers of the one that ended are
  // completed, so that the next flush runs beside their completions.
  void Lead(std::unique_lock<std::mutex>& hold);
  // Hands next_ to the runner: false when it cannot take it.
  bool Hand();
  static void RunHanded(void* flush, void* unused);

  const FlushCall flush_;
  const std::function<void()> waiting_;
  Runner runner_;
  std::mutex lock_;
  bool running_ = false;         // guarded by lock_: a flush runs, or was handed to the runner
  std::shared_ptr<Round> next_;  // guarded by lock_: the round the writers arriving now join
};

}  // namespace image_device
