/*
 * Keeps a list of removals under one lock: a caller begins one, other requests may flag it as
 * joined, and ending it erases the entry with its flag, so Joined has to be asked before End.
 */
#include "mirror_plugin/core/removals_under_way.h"

#include <algorithm>

namespace duplane {

uint64_t RemovalsUnderWay::Begin(const std::vector<std::string>& names) {
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  std::lock_guard hold(lock_);
  removals_.push_back({++last_id_, std::move(sorted), false});
  return last_id_;
}

bool RemovalsUnderWay::Join(const std::vector<std::string>& names) {
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  std::lock_guard hold(lock_);
  for (Removal& removal : removals_) {
    // std::includes needs both ranges sorted, hence the sorts here and in Begin. With A and B
    // under way, a request for B joins; one for B and C does not.
    if (std::includes(removal.names.begin(), removal.names.end(), sorted.begin(), sorted.end())) {
      removal.joined = true;
      return true;
    }
  }
  return false;
}

bool RemovalsUnderWay::Joined(uint64_t id) {
  std::lock_guard hold(lock_);
  return std::any_of(removals_.begin(), removals_.end(),
                     [id](const Removal& removal) { return removal.id == id && removal.joined; });
}

void RemovalsUnderWay::End(uint64_t id) {
  std::lock_guard hold(lock_);
  std::erase_if(removals_, [id](const Removal& removal) { return removal.id == id; });
}

}  // namespace duplane
