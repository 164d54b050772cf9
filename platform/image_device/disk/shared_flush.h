// One trip to the disk for many durable writes of a file (group commit): a writer copies its
// data into the system's cache, then awaits a flush of the file's data that began after its copy
// ended. Flushes run one at a time; the writers that arrive while one runs share the next, which
// starts as soon as the running one ends, run by one of them (no timer, nothing polls, no added
// wait when the file is idle). A failed flush fails every writer it covered, and the writers
// that arrived while it ran as well: the writeback that failed may have taken their pages too,
// and the system reports a writeback error to one flush only.
//
// Any number of threads may await at once. The flush itself is given, so that its failures can
// be shown without a failing disk.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/os/error.h"

namespace image_device {

class SharedFlush {
 public:
  using FlushCall = std::function<os::ErrorCode()>;

  // `waiting`, when given, is told (under the flush's lock) each time a caller starts to wait
  // for a running flush to end: how a test knows a caller arrived while one ran.
  explicit SharedFlush(FlushCall flush, std::function<void()> waiting = {})
      : flush_(std::move(flush)), waiting_(std::move(waiting)) {}
  SharedFlush(const SharedFlush&) = delete;
  SharedFlush& operator=(const SharedFlush&) = delete;

  // Returns once a flush that began after the call has ended, with that flush's result (or the
  // failure of the one that ran while it waited). The calling thread runs the flush itself when
  // none is running.
  os::ErrorCode Await();

 private:
  // The writers one flush covers.
  struct Round {
    std::condition_variable ended;  // with lock_
    bool done = false;
    os::ErrorCode error = os::kErrorSuccess;  // preset with the failure of the flush it waited for
  };

  const FlushCall flush_;
  const std::function<void()> waiting_;
  std::mutex lock_;
  bool running_ = false;         // guarded by lock_
  std::shared_ptr<Round> next_;  // guarded by lock_: the round the writers arriving now join
};

}  // namespace image_device
