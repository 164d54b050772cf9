#include "platform/os/crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/os/crash_frames.h"
#include "platform/os/signal_safe_text.h"

namespace os {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
using crash_frames::kMaxFrames;

char g_path[PATH_MAX];
// The handler's own stack, for a main thread whose stack has overflowed.
alignas(16) char g_alternate_stack[64 * 1024];

const char* SignalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "?";
  }
}

// A signal sent (kill, raise, abort) rather than raised by a fault of the thread.
bool Sent(const siginfo_t* info) { return info == nullptr || info->si_code <= 0; }

// The report's first line.
void Heading(int signal, const siginfo_t* info, SignalSafeText& text) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  text.Append("fatal signal ").AppendDecimal(static_cast<uint64_t>(signal)).Append(" (");
  text.Append(SignalName(signal)).Append(") in process ").AppendDecimal(static_cast<uint64_t>(getpid()));
  text.Append(", thread ").AppendDecimal(static_cast<uint64_t>(syscall(SYS_gettid)));
  // The name a thread was given (16 bytes at most, NUL included), else its program's.
  char name[16] = {};
  prctl(PR_GET_NAME, name);
  name[sizeof name - 1] = '\0';
  text.Append(" \"").Append(name).Append("\"");
  if (Sent(info)) {
    text.Append(", sent by process ").AppendSigned(info != nullptr ? info->si_pid : 0);
  } else {
    text.Append(", at address ").AppendHex(reinterpret_cast<uintptr_t>(info->si_addr));
  }
  text.Append(", ").AppendDecimal(static_cast<uint64_t>(now.tv_sec));
  text.Append(" s after 1970 (UTC); the thread's stack:\n");
}

// The instruction the signal interrupted, 0 where this machine's context is not known here.
uintptr_t InterruptedInstruction(const void* context) {
  const auto* machine = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<uintptr_t>(machine->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(machine->uc_mcontext.pc);
#else
  (void)machine;
  return 0;
#endif
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  SignalSafeText heading;
  Heading(signal, info, heading);
  const int file = g_path[0] != '\0' ? open(g_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600) : -1;
  static constexpr char kEnd[] = "end of the report\n";
  const int destinations[] = {file, STDERR_FILENO};
  for (const int fd : destinations) {
    if (fd < 0) continue;
    WriteAll(fd, heading.c_str(), heading.size());
    backtrace_symbols_fd(frames, count, fd);
  }
  crash_frames::WriteSourcePlaces(frames, count, InterruptedInstruction(context), destinations, 2);
  for (const int fd : destinations) {
    if (fd >= 0) WriteAll(fd, kEnd, sizeof kEnd - 1);
  }
  if (file >= 0) close(file);
  errno = saved_errno;
  // The action is the default one again (SA_RESETHAND): a fault returns to the instruction,
  // which faults again; a signal sent (abort, kill) is delivered once the handler returns.
  if (Sent(info)) raise(signal);
}

}  // namespace

bool InstallCrashReport(const std::string& path) {
  // A path too long to keep leaves the report on standard error alone.
  const bool kept = path.size() < sizeof g_path;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitized build keeps the sanitizer's own report of a fault, which says more.
  return kept;
#endif
  // The first backtrace loads the unwinder, which a handler must not do.
  void* frame[1];
  backtrace(frame, 1);
  crash_frames::Prepare();
  const size_t length = kept ? path.size() : 0;
  path.copy(g_path, length);
  g_path[length] = '\0';

  stack_t alternate{};
  alternate.ss_sp = g_alternate_stack;
  alternate.ss_size = sizeof g_alternate_stack;
  sigaltstack(&alternate, nullptr);
  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int signal : kFatalSignals) sigaction(signal, &action, nullptr);
  return kept;
}

}  // namespace os
