#pragma once

// Processes: started by argument vector (never through a shell), with their standard streams
// and environment given or inherited, optionally in a session of their own and as another user;
// and processes of others watched by id. A Process is waitable (platform/os/waitable.h): it is
// signalled once the process has ended, so callers wait on it with a time-out on the current
// clock, alone or together with events.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/error.h"
#include "platform/os/waitable.h"

namespace os {

// A standard stream that the new process shares with its starter.
inline constexpr int kInheritStream = -1;

// The exit status of a process whose end no one can tell (one this process did not start).
inline constexpr int kExitStatusUnknown = -1;

// The identity a process runs under.
struct ProcessUser {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // the supplementary groups, the primary one among them
};

// The user `account` names in the password database ("DOMAIN\name" and ".\name" name "name"),
// with every group it belongs to. kErrorInvalidServiceAccount when there is no such user.
ErrorCode LookUpUser(std::string_view account, ProcessUser* user);

struct ProcessOptions {
  // A path, or a name without "/" that is looked up in the folders of PATH.
  std::string program;
  // The arguments after the program's own name, each passed as it stands.
  std::vector<std::string> arguments;
  // Descriptors of the caller that become the new process's standard streams.
  int standard_input = kInheritStream;
  int standard_output = kInheritStream;
  int standard_error = kInheritStream;
  // "NAME=value" entries; none gives the caller's environment.
  std::optional<std::vector<std::string>> environment;
  // None runs the process as the caller; else the caller must be allowed to switch to it (root).
  std::optional<ProcessUser> user;
  // A session and process group of its own, so that the caller's terminal and the signals sent
  // to the caller's group never reach it.
  bool new_session = false;
  // The process is killed (SIGKILL) when the thread that started it ends, so a caller that is
  // itself killed with SIGKILL leaves no process of its own behind.
  bool killed_with_starter = false;
};

// The file `name` names: itself when it holds a "/", else the first executable regular file
// of that name in the folders of PATH (an empty entry is the current folder; no PATH gives
// "/bin:/usr/bin"). "" when there is none.
std::string FindProgram(std::string_view name);

// The exit status that a wait status of waitpid stands for: the exit code, or 128 plus the
// number of the signal that ended the process.
int ExitStatusOf(int wait_status);

// What the system says of the process with id `pid` (/proc/PID/stat): its name ("comm"), its
// state letter, its parent's id and when it started, in clock ticks since boot. None when no
// process of that id is there (a process that ended and waits to be reaped still is, as "Z").
struct ProcessStatus {
  std::string name;
  char state = '?';
  pid_t parent = 0;
  std::uint64_t start_time = 0;
};
std::optional<ProcessStatus> ReadProcessStatus(pid_t pid);

// When the process with id `pid` started, in clock ticks since boot: with the id, it tells one
// process from a later one that took the same id. None when no such process runs (a process
// that ended and waits to be reaped counts as gone).
std::optional<std::uint64_t> ProcessStartTime(pid_t pid);

// One process. Every member may be called from any thread; the object must outlive the waits on
// it. Destroying it neither ends nor waits for the process: a child is still reaped when it ends.
class Process final : public Waitable {
 public:
  ~Process();

  // Starts a program. Descriptors of the caller other than the three streams are not passed on.
  // kErrorFileNotFound when the program cannot be found, else the reason the system gives for
  // not running it (kErrorAccessDenied for a file that is not executable, ...).
  static ErrorCode Start(const ProcessOptions& options, std::unique_ptr<Process>* process);

  // Watches the running process `pid` whose start time is `start_time` (ProcessStartTime), one
  // this process need not have started; its exit status is then kExitStatusUnknown.
  // kErrorNotFound when no such process runs or the id now belongs to another process.
  static ErrorCode Watch(pid_t pid, std::uint64_t start_time, std::unique_ptr<Process>* process);

  pid_t id() const { return pid_; }

  // Waits up to `timeout_ms` of the current clock for the end: kErrorSuccess with the exit
  // status stored in `exit_status` (when given), kErrorWaitTimeout while it still runs.
  ErrorCode Wait(std::uint32_t timeout_ms, int* exit_status = nullptr);

  // Whether the process has ended, as the system tells it at the call: a process that ended a
  // moment ago counts as ended before the reaper has recorded it, and its exit status is known
  // once this returns true.
  bool HasEnded() const;
  // The exit status once the process has ended (ExitStatusOf), none before.
  std::optional<int> ExitStatus() const;

  // Sends `signal` to the process itself, never to a later process with the same id.
  // kErrorSuccess also when the process has just ended.
  ErrorCode Signal(int signal) const;
  // Sends `signal` with `value` as sigqueue does (SI_QUEUE), to the process itself as Signal.
  ErrorCode Queue(int signal, int value) const;

 private:
  friend class ProcessReaper;
  struct Watcher;

  Process(pid_t pid, std::shared_ptr<Watcher> watcher);
  // Makes the Process of `pid`, whose pidfd it takes over, and hands it to the reaper.
  static void Adopt(pid_t pid, int pidfd, bool child, std::unique_ptr<Process>* process);
  bool IsSignalled() const override;
  // From the reaper, on its end.
  static void Ended(Watcher& watcher, int exit_status);

  const pid_t pid_;
  const std::shared_ptr<Watcher> watcher_;
};

}  // namespace os
