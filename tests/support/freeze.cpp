#include "tests/support/freeze.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

namespace test_support {

bool FreezeChild(pid_t pid) {
  // kill() takes -1 for every process the caller may signal and 0 for its own group: the id of
  // a child that is not running (-1) must never reach it.
  if (pid <= 0 || ::kill(pid, SIGSTOP) != 0) return false;
  // The kernel reports the child stopped once its last thread has: WNOWAIT leaves that report
  // (and an end, which WEXITED also wakes on) for whoever reaps the child.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return false;
  }
  return info.si_code == CLD_STOPPED;
}

bool ThawChild(pid_t pid) { return pid > 0 && ::kill(pid, SIGCONT) == 0; }

}  // namespace test_support
