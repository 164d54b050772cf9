// Starting a process: everything the child needs is prepared before the fork, so the child runs
// only async-signal-safe calls between fork and exec, and tells its parent on a close-on-exec
// pipe why exec failed.
#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// glibc 2.36 declares these without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

#include <cerrno>
#include <cstdlib>

#include "platform/os/process.h"

extern char** environ;

namespace os {
namespace {

[[noreturn]] void FailChild(int error_fd, int error) {
  while (::write(error_fd, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// The child's side of the fork: async-signal-safe calls only.
[[noreturn]] void RunChild(const ProcessOptions& options, pid_t starter, const char* path,
                           char* const* argv, char* const* envp, int error_fd) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal != SIGKILL && signal != SIGSTOP) ::sigaction(signal, &default_action, nullptr);
  }
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (options.new_session && ::setsid() < 0) FailChild(error_fd, errno);
  // Each given stream is first moved above the standard numbers, so that one stream may be
  // given as the source of another (standard error as standard output, say).
  const int given[3] = {options.standard_input, options.standard_output, options.standard_error};
  int moved[3] = {-1, -1, -1};
  for (int stream = 0; stream < 3; ++stream) {
    if (given[stream] == kInheritStream) continue;
    if ((moved[stream] = ::fcntl(given[stream], F_DUPFD_CLOEXEC, 3)) < 0) FailChild(error_fd, errno);
  }
  for (int stream = 0; stream < 3; ++stream) {
    if (moved[stream] >= 0 && ::dup2(moved[stream], stream) < 0) FailChild(error_fd, errno);
  }
  // No other descriptor of the parent reaches the program.
  ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
  if (options.user) {
    const ProcessUser& user = *options.user;
    if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.gid) != 0 ||
        ::setuid(user.uid) != 0) {
      FailChild(error_fd, errno);
    }
  }
  // After the switch of user, which clears the signal.
  if (options.killed_with_starter) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) FailChild(error_fd, errno);
    if (::getppid() != starter) ::_exit(127);  // the starter ended before the signal was set
  }
  ::execve(path, argv, envp);
  FailChild(error_fd, errno);
}

}  // namespace

std::string FindProgram(std::string_view name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string_view::npos) return std::string(name);
  const char* variable = std::getenv("PATH");
  const std::string folders = variable != nullptr ? variable : "/bin:/usr/bin";
  for (size_t begin = 0;;) {
    const size_t end = std::min(folders.find(':', begin), folders.size());
    const std::string folder = end == begin ? "." : folders.substr(begin, end - begin);
    const std::string candidate = folder + "/" + std::string(name);
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (end == folders.size()) return "";
    begin = end + 1;
  }
}

ErrorCode LookUpUser(std::string_view account, ProcessUser* user) {
  const size_t separator = account.rfind('\\');
  const std::string name(separator == std::string_view::npos ? account : account.substr(separator + 1));
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (name.empty() || ::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr) {
    return SetThreadError(kErrorInvalidServiceAccount);
  }
  user->uid = entry.pw_uid;
  user->gid = entry.pw_gid;
  int count = 16;
  for (;;) {
    user->groups.resize(size_t(count));
    const int previous = count;
    if (::getgrouplist(name.c_str(), entry.pw_gid, user->groups.data(), &count) >= 0) break;
    if (count <= previous) count = previous * 2;
  }
  user->groups.resize(size_t(count));
  return kErrorSuccess;
}

ErrorCode Process::Start(const ProcessOptions& options, std::unique_ptr<Process>* process) {
  const std::string path = FindProgram(options.program);
  if (path.empty()) return SetThreadError(kErrorFileNotFound);
  std::vector<char*> argv{const_cast<char*>(options.program.c_str())};
  for (const std::string& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> environment;
  if (options.environment) {
    for (const std::string& entry : *options.environment) environment.push_back(const_cast<char*>(entry.c_str()));
    environment.push_back(nullptr);
  }
  char* const* envp = options.environment ? environment.data() : environ;
  int error_pipe[2];
  if (::pipe2(error_pipe, O_CLOEXEC) != 0) return SetThreadErrorFromErrno(errno);
  // Signals stay blocked across the fork, so no handler of this process runs in the child.
  sigset_t all, previous;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t starter = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) RunChild(options, starter, path.c_str(), argv.data(), envp, error_pipe[1]);
  const int fork_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::close(error_pipe[1]);
  if (pid < 0) {
    ::close(error_pipe[0]);
    return SetThreadErrorFromErrno(fork_error);
  }
  int child_error = 0;
  ssize_t got;
  while ((got = ::read(error_pipe[0], &child_error, sizeof child_error)) < 0 && errno == EINTR) {
  }
  ::close(error_pipe[0]);
  const int pidfd = got == 0 ? ::pidfd_open(pid, 0) : -1;
  if (pidfd < 0) {
    const int error = got != 0 ? child_error : errno;
    if (got == 0) ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return SetThreadErrorFromErrno(error);
  }
  Adopt(pid, pidfd, true, process);
  return kErrorSuccess;
}

}  // namespace os
