#include "platform/os/signal_sender.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace os {
namespace {

siginfo_t Sent(int signal, int code, pid_t pid, uid_t uid) {
  siginfo_t info{};
  info.si_signo = signal;
  info.si_code = code;
  info.si_pid = pid;
  info.si_uid = uid;
  return info;
}

TEST(SignalSenderTest, NamesTheSenderTheKernelOrASenderThatIsGone) {
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  // Above the largest id the kernel ever gives (2^22), so no process has it.
  constexpr pid_t kNoProcess = (1 << 22) + 1;
  const struct {
    siginfo_t info;
    std::string starts;
  } cases[] = {
      {Sent(SIGTERM, SI_USER, getpid(), 7),
       "SIGTERM sent by process " + std::to_string(getpid()) + " '" + name + "' of user 7 (its parents: " +
           std::to_string(getppid()) + " '"},
      {Sent(SIGTERM, SI_TKILL, getpid(), 7), "SIGTERM sent by process " + std::to_string(getpid()) + " '"},
      // A queued signal's sender wrote its own id and user: they may name another process.
      {Sent(SIGTERM, SI_QUEUE, getpid(), 7),
       "SIGTERM queued by a sender that names itself process " + std::to_string(getpid()) + " '" + name + "' of user 7"},
      {Sent(SIGINT, SI_QUEUE, kNoProcess, 0),
       "SIGINT queued by a sender that names itself process 4194305 of user 0 (gone already)"},
      {Sent(SIGINT, SI_KERNEL, 0, 0), "SIGINT sent by the kernel"},
      {Sent(SIGRTMIN + 1, SI_USER, kNoProcess, 0), "signal " + std::to_string(SIGRTMIN + 1) + " sent by process"},
  };
  for (const auto& c : cases) {
    const std::string text = SignalSenderText(c.info);
    EXPECT_TRUE(text.starts_with(c.starts)) << text;
  }
}

}  // namespace
}  // namespace os
