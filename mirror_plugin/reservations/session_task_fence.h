// The fence PREEMPT AND ABORT puts around the sessions it preempts on one node of a mirrored
// device: every client task of such a session that arrived at this node before the preemption
// is aborted when it comes to run, and the preemption is answered (to the client, or to the
// partner that forwarded it) only once the session's tasks that already passed their
// reservation check have ended, so that none of them runs after the GOOD.
//
// Tasks are stamped at their arrival (Arrival); a task that passed its check is counted until it
// ends (Started, Ended). Any thread; one mutex guards the marks and counts.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace duplane {

class SessionTaskFence {
 public:
  using Session = std::pair<std::string, uint32_t>;  // the session's target and id

  // A stamp for a task arriving now; later tasks get higher ones. Takes no lock.
  uint64_t Arrival() { return arrivals_.fetch_add(1, std::memory_order_relaxed) + 1; }
  // Aborts the tasks of `session` that arrived up to now, and marks it to be waited for by the
  // next WaitForPreempted.
  void Abort(const Session& session);
  // Whether a task of `session` stamped `arrival` is aborted.
  bool Aborted(const Session& session, uint64_t arrival);
  // A task of `session` passed its check and runs; it ended.
  void Started(const Session& session);
  void Ended(const Session& session);
  // Waits until no task of the sessions aborted since the last wait runs.
  void WaitForPreempted();
  // The session ended: its mark goes with it.
  void Forget(const Session& session);

 private:
  std::atomic<uint64_t> arrivals_{0};
  std::mutex lock_;
  std::condition_variable ended_;
  std::map<Session, uint64_t> marks_;    // guarded by lock_
  std::map<Session, uint32_t> running_;  // guarded by lock_
  std::set<Session> waiting_;            // guarded by lock_
};

}  // namespace duplane
