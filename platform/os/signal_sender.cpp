#include "platform/os/signal_sender.h"

#include <string.h>
#include <sys/types.h>

#include <fstream>
#include <sstream>

namespace os {
namespace {

// At most this many parents are named: enough to reach the program that ran the sender's shell.
constexpr int kParentsNamed = 6;

// The process's name ("comm") and its parent's id from /proc/PID/stat; false when it is gone.
bool ReadProcess(pid_t pid, std::string* name, pid_t* parent) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(file, stat)) return false;
  // "PID (NAME) STATE PPID ...": the name may hold blanks and brackets.
  const size_t open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  *name = stat.substr(open + 1, close - open - 1);
  std::istringstream rest(stat.substr(close + 1));
  std::string state;
  long parent_id = 0;
  if (!(rest >> state >> parent_id)) return false;
  *parent = static_cast<pid_t>(parent_id);
  return true;
}

std::string SignalName(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  return abbreviation != nullptr ? std::string("SIG") + abbreviation : "signal " + std::to_string(signal);
}

}  // namespace

std::string SignalSenderText(const siginfo_t& info) {
  std::string text = SignalName(info.si_signo);
  // Codes above 0 are the kernel's own (SI_KERNEL, a terminal's interrupt, a child's end).
  if (info.si_code > 0) return text + " sent by the kernel";
  text += " sent by process " + std::to_string(info.si_pid);
  std::string name;
  pid_t parent = 0;
  const bool living = ReadProcess(info.si_pid, &name, &parent);
  if (living) text += " '" + name + "'";
  text += " of user " + std::to_string(info.si_uid);
  if (!living) return text + " (gone already)";
  std::string parents;
  for (int named = 0; named < kParentsNamed && parent > 0; ++named) {
    const pid_t id = parent;
    if (!ReadProcess(id, &name, &parent)) break;
    parents += (parents.empty() ? "" : ", ") + std::to_string(id) + " '" + name + "'";
  }
  if (!parents.empty()) text += " (its parents: " + parents + ")";
  return text;
}

}  // namespace os
