#include "platform/os/signal_sender.h"

#include <string.h>
#include <sys/types.h>

#include "platform/os/process.h"

namespace os {
namespace {

// At most this many parents are named: enough to reach the program that ran the sender's shell.
constexpr int kParentsNamed = 6;

std::string SignalName(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  return abbreviation != nullptr ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

}  // namespace

std::string SignalSenderText(const siginfo_t& info) {
  std::string text = SignalName(info.si_signo);
  // Codes above 0 are the kernel's own (SI_KERNEL, a terminal's interrupt, a child's end).
  if (info.si_code > 0) return text + " sent by the kernel";
  // The kernel fills in the sender of kill and tkill alone; a queued signal (rt_sigqueueinfo)
  // carries the id and user its sender wrote, which may name another process.
  const bool named_by_kernel = info.si_code == SI_USER || info.si_code == SI_TKILL;
  text += named_by_kernel ? " sent by process " : " queued by a sender that names itself process ";
  text += std::to_string(info.si_pid);
  const std::optional<ProcessStatus> sender = ReadProcessStatus(info.si_pid);
  if (sender) text += " '" + sender->name + "'";
  text += " of user " + std::to_string(info.si_uid);
  if (!sender) return text + " (gone already)";
  std::string parents;
  pid_t parent = sender->parent;
  for (int named = 0; named < kParentsNamed && parent > 0; ++named) {
    const std::optional<ProcessStatus> ancestor = ReadProcessStatus(parent);
    if (!ancestor) break;
    parents += (parents.empty() ? "" : ", ") + std::to_string(parent) + " '" + ancestor->name + "'";
    parent = ancestor->parent;
  }
  if (!parents.empty()) text += " (its parents: " + parents + ")";
  return text;
}

}  // namespace os
