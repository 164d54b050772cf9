// A program started as a child process whose standard output and error a test reads line by
// line, waiting for the line that says it is ready, or whose end it waits for; its standard
// input is empty, or a pipe the test writes to and closes. Stopped with a signal of the test's
// choice (SIGTERM to stop, SIGKILL for kill -9). A thread of its own drains the output all the
// time, so a chatty child never blocks on a full pipe. One owner thread, which the child does
// not outlive: it is killed when that thread ends, so a killed test leaves no child behind. It
// leads a session of its own, so the kernel never hangs up a child the test froze (SIGSTOP) when
// the group of the test is orphaned.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/thread.h"

namespace os {
class Process;
}

namespace test_support {

class ChildProcess {
 public:
  // What the child reads on its standard input.
  enum class Input {
    kEmpty,  // /dev/null
    kPipe,   // what WriteInput writes, up to CloseInput
  };

  // How a program run to its end by Run ended.
  struct RunResult {
    int exit_status = -1;  // as Stop and WaitForExit give it; -1 when it did not start
    std::string output;    // standard output and error together
    std::string error;     // why it did not start, or that it was killed at the time limit
  };

  ChildProcess();
  ~ChildProcess();  // kill -9 when still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `program` (a path, or a name looked up on PATH) with `arguments`, each passed as it
  // stands; a previous run that has ended is let go first. False with `error` naming the
  // program and the reason, or when the previous run still runs.
  bool Start(const std::string& program, const std::vector<std::string>& arguments, std::string* error,
             Input input = Input::kEmpty);

  // The next line of output that begins with `prefix`, waiting up to `timeout_ms`; none when
  // the time ran out or the process closed its output first. Earlier lines are skipped (and
  // kept in output()).
  std::optional<std::string> WaitForLine(std::string_view prefix, uint32_t timeout_ms);

  // Writes `text` to the child's standard input (started with Input::kPipe); false when the
  // child has closed it or ended.
  bool WriteInput(std::string_view text);
  // Closes the child's standard input, so that it reads its end. Not at the same time as
  // WriteInput from another thread.
  void CloseInput();

  // Waits up to `timeout_ms` of the current clock for the process to end by itself: its exit
  // status (the signal number + 128 when a signal ended it), with all its output in output();
  // none while it still runs, or when it was not started.
  std::optional<int> WaitForExit(uint32_t timeout_ms);

  // Sends `signal` and waits for the process to end; its exit status as WaitForExit gives it,
  // -1 when it was not running.
  int Stop(int signal);
  // Sends `signal` without waiting; false when the process is not running. Tests signal their
  // children through this, never kill(pid(), ...): pid() is -1 once the child is gone, and
  // kill(-1, ...) would reach every process the test may signal.
  bool Signal(int signal) const;
  // Sends `signal` with `value` as sigqueue does, through the child as Signal; false as Signal.
  bool Queue(int signal, int value) const;
  // Whether the process lives: false from its end on, whether or not it has been waited for
  // yet (WaitForExit and Stop still give its exit status then).
  bool IsRunning() const;
  // Whether a run was started and not yet waited for by WaitForExit or Stop: it may have ended
  // since. A tear-down that checks the exit status of Stop asks this, so a crash is still seen.
  bool IsStarted() const;
  // The running process's id, -1 when none runs.
  pid_t pid() const;
  // Everything the process wrote so far.
  std::string output() const;

  // Runs `program` to its end with `input` on its standard input and returns its output. One
  // that is still running after `timeout_ms` is killed with SIGKILL.
  static RunResult Run(const std::string& program, const std::vector<std::string>& arguments,
                       std::string_view input = {}, uint32_t timeout_ms = 120'000);

  // The file `name` names: a name without "/" looked up in the folders of PATH; "" when none.
  static std::string FindProgram(std::string_view name);

 private:
  void Drain(int fd);
  // After the end: the output read to its end and the process let go.
  int Finish();

  std::unique_ptr<os::Process> process_;
  int input_fd_ = -1;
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
