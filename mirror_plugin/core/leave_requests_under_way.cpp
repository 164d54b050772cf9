/*
 * Keeps one entry per partner name under a lock; a repeated Begin only marks the entry, and End
 * turns that mark into one more run.
 */
#include "mirror_plugin/core/leave_requests_under_way.h"

#include <algorithm>

namespace duplane {

std::vector<LeaveRequestsUnderWay::Request>::iterator LeaveRequestsUnderWay::Find(
    const std::string& name) {
  return std::find_if(requests_.begin(), requests_.end(),
                      [&](const Request& request) { return request.name == name; });
}

bool LeaveRequestsUnderWay::Begin(const std::string& name) {
  std::lock_guard hold(lock_);
  if (const auto found = Find(name); found != requests_.end()) {
    found->asked_again = true;
    return false;
  }
  requests_.push_back(Request{name, false});
  return true;
}

bool LeaveRequestsUnderWay::End(const std::string& name, bool may_run_again) {
  std::lock_guard hold(lock_);
  const auto found = Find(name);
  if (found == requests_.end()) return false;
  if (found->asked_again && may_run_again) {
    // Clearing the mark folds all repeats during a run into one: three further Begins give a
    // single extra run.
    found->asked_again = false;
    return true;
  }
  requests_.erase(found);
  return false;
}

}  // namespace duplane
