#include "tests/support/freeze.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// glibc 2.36 declares these without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

#include <cerrno>

namespace test_support {
namespace {

// A pidfd of `pid` while it names a child of this process that has not ended, or -1. The
// number of a child that ended and was reaped may belong to any process by now: the pidfd,
// taken first and checked against this process's children after, names the process that has
// the number at that moment, and a signal through it reaches that process alone.
int OpenLivingChild(pid_t pid) {
  // kill() takes -1 for every process the caller may signal and 0 for its own group: the id of
  // a child that is not running (-1) must never reach anything.
  if (pid <= 0) return -1;
  const int pidfd = ::pidfd_open(pid, 0);
  if (pidfd < 0) return -1;
  siginfo_t ended{};
  if (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0) {
    ::close(pidfd);  // no child of this process (ECHILD), or one that ended
    return -1;
  }
  return pidfd;
}

}  // namespace

bool FreezeChild(pid_t pid) {
  const int pidfd = OpenLivingChild(pid);
  if (pidfd < 0) return false;
  bool stopped = false;
  if (::pidfd_send_signal(pidfd, SIGSTOP, nullptr, 0) == 0) {
    // The kernel reports the child stopped once its last thread has: WNOWAIT leaves that report
    // (and an end, which WEXITED also wakes on) for whoever reaps the child.
    siginfo_t info{};
    int waited;
    while ((waited = ::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WSTOPPED | WEXITED | WNOWAIT)) != 0 &&
           errno == EINTR) {
    }
    stopped = waited == 0 && info.si_code == CLD_STOPPED;
  }
  ::close(pidfd);
  return stopped;
}

bool ThawChild(pid_t pid) {
  const int pidfd = OpenLivingChild(pid);
  if (pidfd < 0) return false;
  const bool sent = ::pidfd_send_signal(pidfd, SIGCONT, nullptr, 0) == 0;
  ::close(pidfd);
  return sent;
}

}  // namespace test_support
