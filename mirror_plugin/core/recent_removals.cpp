/*
 * Keeps a short queue of names under one mutex, searched linearly from front to back.
 */
#include "mirror_plugin/core/recent_removals.h"

#include <algorithm>

namespace duplane {

void RecentRemovals::Record(const std::vector<std::string>& names) {
  std::lock_guard hold(lock_);
  for (const std::string& name : names) {
    // A name recorded again moves to the back, so it fills one slot and ages afresh.
    std::erase(names_, name);
    names_.push_back(name);
    if (names_.size() > kKept) names_.pop_front();
  }
}

bool RecentRemovals::Holds(const std::string& name) {
  std::lock_guard hold(lock_);
  return std::find(names_.begin(), names_.end(), name) != names_.end();
}

}  // namespace duplane
