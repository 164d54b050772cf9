#include "tests/support/freeze.h"

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

namespace test_support {

bool FreezeChild(pid_t pid) {
  if (::kill(pid, SIGSTOP) != 0) return false;
  // The kernel reports the child stopped once its last thread has: WNOWAIT leaves that report
  // (and an end, which WEXITED also wakes on) for whoever reaps the child.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return false;
  }
  return info.si_code == CLD_STOPPED;
}

bool ThawChild(pid_t pid) { return ::kill(pid, SIGCONT) == 0; }

}  // namespace test_support
