#pragma once

#include <signal.h>

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>

// The signals that stop a daemon, SIGTERM and SIGINT, with any others it takes on the same wait
// (a server's SIGUSR1 that asks it to push, a supervisor's SIGCHLD of its program's end), taken
// by a thread that waits for them instead of by a handler; and the line a daemon logs of the
// signal that stops it. Made on the main thread before any other thread starts: every thread
// inherits the mask, so the signals reach Wait and nothing else, and they stay blocked after
// the object is gone. One thread waits on it at a time.
namespace os {

class StopSignals {
 public:
  // Blocks SIGTERM, SIGINT and `others` in the calling thread.
  explicit StopSignals(std::initializer_list<int> others = {});
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Waits for one of the signals; what it tells of itself and its sender.
  siginfo_t Wait() const;
  // The same for up to `period`; none when it passed without one.
  std::optional<siginfo_t> WaitFor(std::chrono::milliseconds period) const;

 private:
  sigset_t signals_;
};

// "stopping: SIGTERM sent by process 4242 'kill' of user 0 (its parents: 4200 'bash', ...)":
// the line a daemon logs of the signal that stops it (platform/os/signal_sender.h). Made at once
// on the signal's arrival, while a sender that ends right after may still be there to name.
std::string StoppingLine(const siginfo_t& info);

}  // namespace os
