/*
 * Holds pointers to the events of armed waits; arming, disarming and waking share one lock, so
 * WakeAll never sets an event already destroyed.
 */
#include "mirror_plugin/core/link_change_wake.h"

#include <algorithm>

namespace duplane {

LinkChangeWake::Armed::Armed(LinkChangeWake* wake) : wake_(wake) {
  std::lock_guard hold(wake_->lock_);
  wake_->armed_.push_back(&woken_);
}

LinkChangeWake::Armed::~Armed() {
  std::lock_guard hold(wake_->lock_);
  wake_->armed_.erase(std::find(wake_->armed_.begin(), wake_->armed_.end(), &woken_));
}

void LinkChangeWake::WakeAll() {
  std::lock_guard hold(lock_);
  for (os::Event* woken : armed_) woken->Set();
}

}  // namespace duplane
