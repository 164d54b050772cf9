// StopAtLogLine: stops a node's process (SIGSTOP) the moment its service log shows a line, for a
// kill that must come between two steps the node takes within milliseconds of each other
// (keeping a secret and answering that it did): the log is read as it grows, woken by each
// write, never looked at over a control round trip. Made and ended on the test's thread; its
// own thread watches.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace duplane::e2e {

class StopAtLogLine {
 public:
  // Watches the file `log_path` from its present end for `line`, and stops `pid` once the line
  // is there; gives up after `limit`, or when ended.
  StopAtLogLine(const std::string& log_path, std::string line, pid_t pid, std::chrono::seconds limit);
  // Ends the watch at once.
  ~StopAtLogLine();
  StopAtLogLine(const StopAtLogLine&) = delete;
  StopAtLogLine& operator=(const StopAtLogLine&) = delete;

  // Waits for the watch to end by itself: true when the line came and the process was stopped.
  bool Stopped();

 private:
  void Watch(pid_t pid, std::chrono::seconds limit);

  const std::string line_;
  int log_ = -1, changes_ = -1, wake_[2] = {-1, -1};
  std::atomic<bool> stopped_{false};
  std::thread thread_;
};

}  // namespace duplane::e2e
