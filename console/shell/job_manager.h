#pragma once

#include <cstdint>
#include <memory>

#include "foundation/sync/critical_section.h"
#include "platform/os/thread.h"

// The background refresh of the backup product's jobs: while started, every 5 s its worker asks
// the running front controller's backup actions to refresh the backup servers' job states (a
// refresh that finds the actions busy skips itself) and posts kPageRefreshMessage to the window
// of the page on screen, so that pages showing backup state redraw themselves.
//
// Start and Stop may be called from any thread; they are serialised. Stop is cooperative: it
// asks the worker to end and waits up to 10 s for it; a worker that has not ended by then (a
// refresh that hangs) is left to end on its own and never killed, since it may hold the
// connection table's or the log's lock. The worker keeps its own state, so the manager may be
// destroyed before such a worker has ended.
class JobManager {
 public:
  static constexpr uint32_t kRefreshPeriodMs = 5000;
  static constexpr uint32_t kStopWaitMs = 10000;
  // The message pages get: WM_APP + 16.
  static constexpr uint32_t kPageRefreshMessage = 0x8000 + 16;

  JobManager();
  // Stops the worker.
  ~JobManager();
  JobManager(const JobManager&) = delete;
  JobManager& operator=(const JobManager&) = delete;

  // Starts the worker; nothing when it runs already. A failure to start a thread is logged.
  void Start();
  // Stops the worker as described above; nothing when it does not run.
  void Stop();
  bool IsRunning() const;

  // Any thread. The window gets kPageRefreshMessage after every round from now on; nothing for a
  // window that follows already.
  void Follow(std::uint64_t window);
  // Any thread. The window gets no more messages of later rounds.
  void Unfollow(std::uint64_t window);
  bool IsFollowed(std::uint64_t window) const;

 private:
  struct WorkerState;
  struct Followers;

  mutable CriticalSection lock_;
  std::shared_ptr<WorkerState> state_;  // guarded by lock_
  // Every worker shares it, and it has a lock of its own: Stop holds lock_ while it waits for
  // the worker, whose round reads the followers.
  const std::shared_ptr<Followers> followers_;
  os::Thread thread_;                   // guarded by lock_
};

// The process's job manager, made on first use.
JobManager& GetJobManager();
// Stops and destroys it (at exit); a later GetJobManager makes a new one.
void ReleaseJobManager();
