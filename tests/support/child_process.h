// A program started as a child process whose standard output and error a test reads line by
// line, waiting for the line that says it is ready; then stopped with a signal of the test's
// choice (SIGTERM to stop, SIGKILL for kill -9). A thread of its own drains the output all the
// time, so a chatty child never blocks on a full pipe. One owner thread.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/thread.h"

namespace test_support {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // kill -9 when still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `program` with `arguments`. False with `error` naming the program and the reason.
  bool Start(const std::string& program, const std::vector<std::string>& arguments, std::string* error);

  // The next line of output that begins with `prefix`, waiting up to `timeout_ms`; none when
  // the time ran out or the process closed its output first. Earlier lines are skipped (and
  // kept in output()).
  std::optional<std::string> WaitForLine(std::string_view prefix, uint32_t timeout_ms);

  // Sends `signal` and waits for the process to end; its exit status (the signal number + 128
  // when a signal ended it), -1 when it was not running.
  int Stop(int signal);
  bool IsRunning() const { return pid_ > 0; }
  // The running process's id, -1 when none runs.
  pid_t pid() const { return pid_; }
  // Everything the process wrote so far.
  std::string output() const;

 private:
  void Drain(int fd);

  pid_t pid_ = -1;
  os::Thread reader_;
  mutable std::mutex lock_;
  std::condition_variable arrived_;
  std::string output_;  // guarded by lock_
  size_t consumed_ = 0;  // guarded by lock_: output_ up to here was matched or skipped
  bool closed_ = true;   // guarded by lock_: the child's end of the pipe is closed
};

// The folder of the running program's sibling "bin" folder in the build tree
// (build/tests/x and build/bin/x both give build/bin).
std::string ProgramFolder();

}  // namespace test_support
