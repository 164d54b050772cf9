// A way for another thread to end a login in progress at once, as an unmount of its session
// does: Abort holds for good, and every wait of a login handed this object (its TCP connection,
// the target's answer) ends with kErrorCancelled instead of running to its time limit.
//
// Threads: Abort and IsAborted from any thread; the owner keeps the object alive while a login
// uses it. Without an event descriptor (none could be made) an abort is still seen, within one
// of the login's polling slices.
#pragma once

#include <atomic>

namespace initiator {

class LoginAbort {
 public:
  LoginAbort();
  ~LoginAbort();
  LoginAbort(const LoginAbort&) = delete;
  LoginAbort& operator=(const LoginAbort&) = delete;

  void Abort();
  bool IsAborted() const { return aborted_.load(); }
  // Readable from the abort on (never drained); -1 without one.
  int fd() const { return fd_; }

 private:
  std::atomic<bool> aborted_{false};
  int fd_ = -1;
};

}  // namespace initiator
