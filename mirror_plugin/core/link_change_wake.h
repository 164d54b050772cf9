// Wakes the device's threads that wait for a partner's link to change (a login that comes
// through, a link lost) or for the device's close, so that such a wait looks at the links again
// when something changed instead of at a fixed pace. A wait is armed before the look that
// decides it: a change between that look and the wait still ends the wait.
//
// Thread safety: any thread may wake; each arming belongs to the thread that waits on it.
#pragma once

#include <mutex>
#include <vector>

#include "platform/os/sync.h"

namespace duplane {

class LinkChangeWake {
 public:
  // One wait's arming: from its construction on, each WakeAll sets `woken()`, which stays set.
  class Armed {
   public:
    explicit Armed(LinkChangeWake* wake);
    ~Armed();
    Armed(const Armed&) = delete;
    Armed& operator=(const Armed&) = delete;

    os::Event& woken() { return woken_; }

   private:
    LinkChangeWake* wake_;
    os::Event woken_{os::EventReset::kManual, false};
  };

  void WakeAll();

 private:
  std::mutex lock_;
  std::vector<os::Event*> armed_;
};

}  // namespace duplane
