/*
 * Keeps per-session marks and running counts under one mutex: Abort sets a mark that Aborted
 * compares arrival stamps with, while Started and Ended keep the counts that WaitForPreempted
 * sleeps on.
 */
#include "mirror_plugin/reservations/session_task_fence.h"

#include <algorithm>

namespace duplane {

void SessionTaskFence::Abort(const Session& session) {
  std::lock_guard hold(lock_);
  // With 5 arrivals so far the mark is 6, so stamps 1 to 5 are aborted and the next, 6, is not.
  marks_[session] = arrivals_.load(std::memory_order_relaxed) + 1;
  waiting_.insert(session);
}

bool SessionTaskFence::Aborted(const Session& session, uint64_t arrival) {
  std::lock_guard hold(lock_);
  const auto found = marks_.find(session);
  return found != marks_.end() && arrival < found->second;
}

void SessionTaskFence::Started(const Session& session) {
  std::lock_guard hold(lock_);
  ++running_[session];
}

void SessionTaskFence::Ended(const Session& session) {
  std::lock_guard hold(lock_);
  const auto found = running_.find(session);
  // The entry goes at zero because WaitForPreempted tests for presence, not for the count.
  if (found != running_.end() && --found->second == 0) running_.erase(found);
  ended_.notify_all();
}

void SessionTaskFence::WaitForPreempted() {
  std::unique_lock hold(lock_);
  ended_.wait(hold, [this] {
    return std::none_of(waiting_.begin(), waiting_.end(),
                        [this](const Session& session) { return running_.contains(session); });
  });
  waiting_.clear();
}

void SessionTaskFence::Forget(const Session& session) {
  std::lock_guard hold(lock_);
  marks_.erase(session);
  waiting_.erase(session);
}

}  // namespace duplane
