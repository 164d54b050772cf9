// The partners whose removal was applied here lately, by this node's administrator or by a
// partner's request. The administrator of a partner who removes the same node at the same moment
// may reach this node after that node's own request was applied here: the node is gone, and
// that request is answered as done instead of "no such partner", as a request that comes a
// second time is. Bounded: the last kKept names, oldest out first. Any thread may call it.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace duplane {

class RecentRemovals {
 public:
  static constexpr size_t kKept = 16;

  RecentRemovals() = default;
  RecentRemovals(const RecentRemovals&) = delete;
  RecentRemovals& operator=(const RecentRemovals&) = delete;

  // Notes `names` as removed here now.
  void Record(const std::vector<std::string>& names);
  // True when `name` is among the last kKept names removed here.
  bool Holds(const std::string& name);

 private:
  std::mutex lock_;
  std::deque<std::string> names_;  // oldest first; guarded by lock_
};

}  // namespace duplane
