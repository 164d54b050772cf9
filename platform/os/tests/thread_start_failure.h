#pragma once

// No thread of the process can start while a ScopedThreadStartFailure lives: every new thread
// asks for a stack as large as the whole address space, so that pthread_create fails with
// EAGAIN, as it does when the machine has no task or memory left for another thread. For the
// tests of code that must go on (or fail cleanly) when a thread cannot be made. Install it on
// the test's thread while no other thread of the test starts one; not nested. Header-only.

#include <pthread.h>

#include <cstddef>

namespace os::testing {

class ScopedThreadStartFailure {
 public:
  ScopedThreadStartFailure() {
    pthread_getattr_default_np(&saved_);
    pthread_attr_t impossible;
    pthread_attr_init(&impossible);
    pthread_attr_setstacksize(&impossible, kImpossibleStackBytes);
    pthread_setattr_default_np(&impossible);
    pthread_attr_destroy(&impossible);
  }
  ~ScopedThreadStartFailure() {
    pthread_setattr_default_np(&saved_);
    pthread_attr_destroy(&saved_);
  }
  ScopedThreadStartFailure(const ScopedThreadStartFailure&) = delete;
  ScopedThreadStartFailure& operator=(const ScopedThreadStartFailure&) = delete;

 private:
  static constexpr std::size_t kImpossibleStackBytes = std::size_t{1} << 47;  // 128 TiB
  pthread_attr_t saved_;
};

}  // namespace os::testing
