// Arms the allocation failure of failing_allocation.h by SIGUSR2 in a program this library is
// preloaded into, for the program's own code (its executable), when the program was started with
// LUMIVANE_FAIL_ALLOCATION_ON_SIGNAL=1. Each signal fails one allocation, after as many as the
// value a sigqueue sends with it; a negative value disarms a failure that has not happened. Each
// signal is acknowledged on standard error ("failing allocation armed", "failing allocation
// disarmed: failed" or "...: unused"), so that a test waits for it to take effect and learns
// whether the allocation it armed was reached.
#include <link.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/failing_allocation/failing_allocation.h"

namespace {

const void* g_program_base = nullptr;

template <std::size_t N>
void Say(const char (&line)[N]) {
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, N - 1);
}

void Arm(int, siginfo_t* info, void*) {
  const int value = info->si_code == SI_QUEUE ? info->si_value.sival_int : 0;
  if (value >= 0) {
    test_support::ArmFor(g_program_base, value);
    Say("failing allocation armed\n");
    return;
  }
  test_support::Disarm();
  if (test_support::AllocationFailed()) {
    Say("failing allocation disarmed: failed\n");
  } else {
    Say("failing allocation disarmed: unused\n");
  }
}

__attribute__((constructor)) void InstallArming() {
  const char* wanted = std::getenv("LUMIVANE_FAIL_ALLOCATION_ON_SIGNAL");
  if (wanted == nullptr || std::strcmp(wanted, "1") != 0) return;
  // The first object of the list is the program itself.
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        g_program_base = reinterpret_cast<const void*>(info->dlpi_addr);
        return 1;
      },
      nullptr);
  struct sigaction action {};
  action.sa_sigaction = Arm;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_SIGINFO;
  sigaction(SIGUSR2, &action, nullptr);
}

}  // namespace
