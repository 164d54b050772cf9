// Process objects and the one reaper thread of the process that watches them all: it polls a
// pidfd per watched process, reaps the children among them as they end, and signals their
// Process objects.
#include "platform/os/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

// glibc 2.36 declares these without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <sstream>
#include <thread>

namespace os {

struct Process::Watcher {
  Watcher(int descriptor, bool is_child) : pidfd(descriptor), child(is_child) {}
  ~Watcher() { ::close(pidfd); }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  const int pidfd;   // stays open while a Process holds the watcher, so signals reach only it
  const bool child;  // started here, so the reaper reaps it and learns its exit status
  // Guarded by the waitable state lock.
  bool ended = false;
  int exit_status = kExitStatusUnknown;
  Process* owner = nullptr;
};

// The process-wide watcher of processes. It lives until the process ends.
class ProcessReaper {
 public:
  static ProcessReaper& Instance() {
    static ProcessReaper* reaper = new ProcessReaper;  // never destroyed: its thread runs on
    return *reaper;
  }

  void Add(std::shared_ptr<Process::Watcher> watcher) {
    {
      std::lock_guard<std::mutex> lock(lock_);
      watchers_.push_back(std::move(watcher));
    }
    const std::uint64_t one = 1;
    while (::write(wake_fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }

 private:
  ProcessReaper() : wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    std::thread([this] { Run(); }).detach();
  }

  void Run() {
    for (;;) {
      std::vector<std::shared_ptr<Process::Watcher>> watched;
      {
        std::lock_guard<std::mutex> lock(lock_);
        watched = watchers_;
      }
      std::vector<pollfd> fds{{wake_fd_, POLLIN, 0}};
      for (const auto& watcher : watched) fds.push_back({watcher->pidfd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;  // EINTR
      if (fds[0].revents != 0) {
        std::uint64_t count;
        while (::read(wake_fd_, &count, sizeof count) < 0 && errno == EINTR) {
        }
      }
      for (std::size_t i = 0; i < watched.size(); ++i) {
        if (fds[i + 1].revents == 0) continue;
        Process::Ended(*watched[i], watched[i]->child ? Reap(watched[i]->pidfd) : kExitStatusUnknown);
        std::lock_guard<std::mutex> lock(lock_);
        watchers_.erase(std::find(watchers_.begin(), watchers_.end(), watched[i]));
      }
    }
  }

  static int Reap(int pidfd) {
    siginfo_t info{};
    while (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED) != 0) {
      if (errno != EINTR) return kExitStatusUnknown;  // reaped by someone else
    }
    return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
  }

  const int wake_fd_;
  std::mutex lock_;
  std::vector<std::shared_ptr<Process::Watcher>> watchers_;  // guarded by lock_
};

int ExitStatusOf(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  return WIFSIGNALED(wait_status) ? 128 + WTERMSIG(wait_status) : kExitStatusUnknown;
}

std::optional<ProcessStatus> ReadProcessStatus(pid_t pid) {
  // Read without streams: a process reaped between the open and the read fails the read
  // (ESRCH), and a file stream would throw for that instead of saying the process is gone.
  const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string stat;
  char chunk[512];
  ssize_t got;
  while ((got = ::read(fd, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR)) {
    if (got > 0) stat.append(chunk, size_t(got));
  }
  ::close(fd);
  if (got < 0) return std::nullopt;
  // "PID (NAME) STATE PPID ...": the name may hold blanks and brackets.
  const size_t name_start = stat.find('('), name_end = stat.rfind(')');
  if (name_start == std::string::npos || name_end == std::string::npos || name_end < name_start) {
    return std::nullopt;
  }
  ProcessStatus status;
  status.name = stat.substr(name_start + 1, name_end - name_start - 1);
  std::istringstream fields(stat.substr(name_end + 1));
  long parent = 0;
  if (!(fields >> status.state >> parent)) return std::nullopt;
  status.parent = static_cast<pid_t>(parent);
  std::string field;
  for (int number = 5; number < 22 && fields >> field; ++number) {
  }
  if (!(fields >> status.start_time)) return std::nullopt;
  return status;
}

std::optional<std::uint64_t> ProcessStartTime(pid_t pid) {
  const std::optional<ProcessStatus> status = ReadProcessStatus(pid);
  if (!status || status->state == 'Z' || status->state == 'X') return std::nullopt;
  return status->start_time;
}

Process::Process(pid_t pid, std::shared_ptr<Watcher> watcher)
    : pid_(pid), watcher_(std::move(watcher)) {
  StateLock lock;
  watcher_->owner = this;
}

Process::~Process() {
  StateLock lock;
  watcher_->owner = nullptr;
}

bool Process::IsSignalled() const { return watcher_->ended; }

void Process::Ended(Watcher& watcher, int exit_status) {
  StateLock lock;
  watcher.ended = true;
  watcher.exit_status = exit_status;
  if (watcher.owner != nullptr) watcher.owner->WakeWaiters();
}

ErrorCode Process::Watch(pid_t pid, std::uint64_t start_time, std::unique_ptr<Process>* process) {
  if (pid <= 0) return SetThreadError(kErrorNotFound);
  const int pidfd = ::pidfd_open(pid, 0);
  if (pidfd < 0) return SetThreadError(errno == ESRCH ? kErrorNotFound : ErrorFromErrno(errno));
  // Checked after the pidfd is open: it then names the process that had the id at that moment.
  if (ProcessStartTime(pid) != start_time) {
    ::close(pidfd);
    return SetThreadError(kErrorNotFound);
  }
  Adopt(pid, pidfd, false, process);
  return kErrorSuccess;
}

void Process::Adopt(pid_t pid, int pidfd, bool child, std::unique_ptr<Process>* process) {
  auto watcher = std::make_shared<Watcher>(pidfd, child);
  process->reset(new Process(pid, watcher));
  ProcessReaper::Instance().Add(std::move(watcher));
}

ErrorCode Process::Wait(std::uint32_t timeout_ms, int* exit_status) {
  if (WaitForOne(*this, timeout_ms) != kWaitObject0) return SetThreadError(kErrorWaitTimeout);
  if (exit_status != nullptr) *exit_status = *ExitStatus();
  return kErrorSuccess;
}

bool Process::HasEnded() const {
  {
    StateLock lock;
    if (watcher_->ended) return true;
  }
  // The pidfd is readable from the end on; the reaper records the end a moment later, and the
  // wait for that record (which changes nothing of this object) keeps the exit status with it.
  pollfd end{watcher_->pidfd, POLLIN, 0};
  if (::poll(&end, 1, 0) <= 0) return false;
  WaitForOne(const_cast<Process&>(*this), kInfinite);
  return true;
}

std::optional<int> Process::ExitStatus() const {
  StateLock lock;
  if (!watcher_->ended) return std::nullopt;
  return watcher_->exit_status;
}

ErrorCode Process::Signal(int signal) const {
  if (::pidfd_send_signal(watcher_->pidfd, signal, nullptr, 0) == 0 || errno == ESRCH) {
    return kErrorSuccess;
  }
  return SetThreadErrorFromErrno(errno);
}

ErrorCode Process::Queue(int signal, int value) const {
  // What sigqueue fills in; the kernel takes it from another process only with SI_QUEUE.
  siginfo_t info{};
  info.si_signo = signal;
  info.si_code = SI_QUEUE;
  info.si_pid = ::getpid();
  info.si_uid = ::getuid();
  info.si_value.sival_int = value;
  if (::pidfd_send_signal(watcher_->pidfd, signal, &info, 0) == 0 || errno == ESRCH) return kErrorSuccess;
  return SetThreadErrorFromErrno(errno);
}

}  // namespace os
