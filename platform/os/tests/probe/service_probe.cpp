// The program that process and service tests run. It writes one line per argument
// ("argument N: TEXT"), then "identity uid=U gid=G groups=G1,G2,...", then "ready PID", and
// waits for SIGTERM, on which it writes "stopping" and exits with 0. Arguments it obeys (and
// still echoes): "--ignore-term" (SIGTERM is ignored, so only SIGKILL ends it), "--exit=N" (exit
// with N at once), "--copy-input" (copy standard input to standard output up to its end, then
// exit with 0).
#include <grp.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

volatile sig_atomic_t stop_requested = 0;

void OnTerm(int) { stop_requested = 1; }

}  // namespace

int main(int argc, char** argv) {
  bool ignore_term = false, copy_input = false;
  for (int i = 1; i < argc; ++i) {
    std::printf("argument %d: %s\n", i, argv[i]);
    if (std::strcmp(argv[i], "--ignore-term") == 0) ignore_term = true;
    if (std::strcmp(argv[i], "--copy-input") == 0) copy_input = true;
    if (std::strncmp(argv[i], "--exit=", 7) == 0) {
      std::fflush(stdout);
      return std::atoi(argv[i] + 7);
    }
  }
  std::vector<gid_t> groups(size_t(getgroups(0, nullptr)));
  groups.resize(size_t(getgroups(int(groups.size()), groups.data())));
  std::string group_list;
  for (const gid_t group : groups) group_list += (group_list.empty() ? "" : ",") + std::to_string(group);
  std::printf("identity uid=%u gid=%u groups=%s\n", unsigned(getuid()), unsigned(getgid()), group_list.c_str());
  // SIGTERM is handled before the ready line, so a test may send it as soon as it reads that.
  sigset_t term, previous;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_BLOCK, &term, &previous);
  signal(SIGTERM, ignore_term ? SIG_IGN : OnTerm);
  std::printf("ready %d\n", int(getpid()));
  std::fflush(stdout);
  if (copy_input) {
    signal(SIGTERM, SIG_DFL);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    char chunk[4096];
    ssize_t got;
    while ((got = read(STDIN_FILENO, chunk, sizeof chunk)) > 0) {
      std::fwrite(chunk, 1, size_t(got), stdout);
      std::fflush(stdout);
    }
    return 0;
  }
  while (!stop_requested) sigsuspend(&previous);
  std::printf("stopping\n");
  return 0;
}
