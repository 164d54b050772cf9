#include "foundation/crash/crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/os/signal_safe_text.h"

namespace {

using os::SignalSafeText;
using os::WriteAll;

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kPathCapacity = 4096;
constexpr off_t kLogTailBytes = 8192;
constexpr int kMaxFrames = 64;

constexpr char kMessageHead[] =
    "The program encountered a serious error and may be closed.\r\nCrash dump created at: ";
constexpr char kMessageMiddle[] =
    ".\r\nPlease, save the log file and the crash dump and report the problem to ";

// The settings in fixed buffers, so that the filter reads them without allocating.
struct FilterSettings {
  char reportFolder[kPathCapacity] = {};
  char logPath[kPathCapacity] = {};
  char supportAddress[512] = {};
  long utcOffsetSeconds = 0;  // of local time, read at installation
};
FilterSettings g_settings;
std::function<void(const char*)>* g_notify = nullptr;

// One report at a time in the whole process. Trivially destructible, so it stays usable while
// the process exits.
constinit std::atomic_flag g_reportLock = ATOMIC_FLAG_INIT;

class ReportLock {
 public:
  ReportLock() {
    while (g_reportLock.test_and_set(std::memory_order_acquire)) {
      const timespec pause{0, 1'000'000};
      nanosleep(&pause, nullptr);
    }
  }
  ~ReportLock() { g_reportLock.clear(std::memory_order_release); }
  ReportLock(const ReportLock&) = delete;
  ReportLock& operator=(const ReportLock&) = delete;
};

bool CopyInto(char* target, std::size_t capacity, const std::string& text) {
  if (text.size() >= capacity) {
    target[0] = '\0';
    return false;
  }
  std::memcpy(target, text.c_str(), text.size() + 1);
  return true;
}

// Local calendar time now, from the offset read at installation (localtime is not safe here).
struct Civil {
  long year;
  unsigned month, day, hour, minute, second;
};
Civil LocalNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long local = static_cast<long long>(now.tv_sec) + g_settings.utcOffsetSeconds;
  long long days = local / 86400;
  long long seconds = local % 86400;
  if (seconds < 0) {
    seconds += 86400;
    --days;
  }
  // Days since 1970-01-01 to a civil date (proleptic Gregorian).
  days += 719468;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
  Civil civil;
  civil.day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  civil.month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  civil.year = static_cast<long>(yearOfEra + era * 400 + (civil.month <= 2 ? 1 : 0));
  civil.hour = static_cast<unsigned>(seconds / 3600);
  civil.minute = static_cast<unsigned>(seconds / 60 % 60);
  civil.second = static_cast<unsigned>(seconds % 60);
  return civil;
}

// One line in the console log's form: "dd-mm  HH:MM:SS  <level>message" and CR LF.
void LogLine(const char* levelPrefix, const SignalSafeText& message) {
  if (g_settings.logPath[0] == '\0') return;
  const int fd = ::open(g_settings.logPath, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return;
  const Civil now = LocalNow();
  SignalSafeText line;
  line.AppendDecimal(now.day, 2).Append("-").AppendDecimal(now.month, 2).Append("  ");
  line.AppendDecimal(now.hour, 2).Append(":").AppendDecimal(now.minute, 2).Append(":");
  line.AppendDecimal(now.second, 2).Append("  ").Append(levelPrefix).Append(message.c_str()).Append("\r\n");
  WriteAll(fd, line.c_str(), line.size());
  ::close(fd);
}

void LogError(const SignalSafeText& message) { LogLine("ERROR  : ", message); }

const char* ErrorDescription(int error) {
  const char* text = strerrordesc_np(error);
  return text != nullptr ? text : "Unknown error";
}

const char* SignalName(int signal) {
  const char* name = sigabbrev_np(signal);
  return name != nullptr ? name : "?";
}

void WriteLogTail(int report) {
  SignalSafeText head;
  head.Append("\nConsole log (").Append(g_settings.logPath).Append("), its last bytes:\n");
  WriteAll(report, head.c_str(), head.size());
  const int log = ::open(g_settings.logPath, O_RDONLY | O_CLOEXEC);
  if (log < 0) {
    const char missing[] = "(not readable)\n";
    WriteAll(report, missing, sizeof(missing) - 1);
    return;
  }
  struct stat status {};
  if (::fstat(log, &status) == 0 && status.st_size > kLogTailBytes) {
    ::lseek(log, status.st_size - kLogTailBytes, SEEK_SET);
  }
  char chunk[1024];
  ssize_t got;
  while ((got = ::read(log, chunk, sizeof(chunk))) > 0) WriteAll(report, chunk, static_cast<std::size_t>(got));
  ::close(log);
}

bool WriteReport(int report, int signal, const siginfo_t* info, const Civil& when) {
  SignalSafeText text;
  text.Append("Lumivane Management Console crash report\n");
  text.Append("Signal: ").AppendDecimal(static_cast<unsigned>(signal)).Append(" (SIG").Append(SignalName(signal)).Append(")\n");
  if (info != nullptr) {
    text.Append("Code: ").AppendSigned(info->si_code).Append("\n");
    text.Append("Address: ").AppendHex(reinterpret_cast<std::uintptr_t>(info->si_addr)).Append("\n");
  }
  text.Append("Process: ").AppendDecimal(static_cast<std::uint64_t>(::getpid()));
  text.Append("  Thread: ").AppendDecimal(static_cast<std::uint64_t>(::syscall(SYS_gettid))).Append("\n");
  text.Append("Time: ").AppendSigned(when.year).Append("-").AppendDecimal(when.month, 2).Append("-");
  text.AppendDecimal(when.day, 2).Append(" ").AppendDecimal(when.hour, 2).Append(":").AppendDecimal(when.minute, 2).Append(":");
  text.AppendDecimal(when.second, 2).Append(" (local)\n");
  text.Append("No memory image is written: it would hold every secret of the console.\n\nBacktrace:\n");
  if (!WriteAll(report, text.c_str(), text.size())) return false;
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  backtrace_symbols_fd(frames, count, report);
  if (g_settings.logPath[0] != '\0') WriteLogTail(report);
  return true;
}

// The filter ends the process for every signal it is installed for.
void OnFatalSignal(int signal, siginfo_t* info, void*) { UnhandledCrashFilter(signal, info); }

}  // namespace

bool MiniDump::CreateMiniDump(int signal, const siginfo_t* info, char* path, std::size_t size) {
  const ReportLock hold;
  if (size > 0) path[0] = '\0';
  LogError(SignalSafeText().Append("MiniDump::CreateMiniDump>>"));
  if (g_settings.reportFolder[0] == '\0') return false;

  const Civil when = LocalNow();
  SignalSafeText name;
  name.Append(g_settings.reportFolder).Append("lvconsole.").AppendSigned(when.year);
  name.AppendDecimal(when.month, 2).AppendDecimal(when.day, 2).Append(".");
  name.AppendDecimal(when.hour, 2).AppendDecimal(when.minute, 2).AppendDecimal(when.second, 2);
  name.Append(".mdmp");
  if (size > 0) {
    const std::size_t length = name.size() < size ? name.size() : size - 1;
    std::memcpy(path, name.c_str(), length);
    path[length] = '\0';
  }

  const int report = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (report < 0) {
    const int error = errno;
    LogError(SignalSafeText().Append("Cannot create minidump file '").Append(name.c_str()).Append("': ")
                 .Append(ErrorDescription(error)).Append("."));
    return false;
  }
  // An earlier file of the same name may have had a wider mode.
  ::fchmod(report, 0600);
  bool written = WriteReport(report, signal, info, when);
  const int error = errno;
  written = ::close(report) == 0 && written;
  if (written) {
    LogLine("INFO   : ", SignalSafeText().Append("Minidump '").Append(name.c_str()).Append("' created successfully."));
  } else {
    LogError(SignalSafeText().Append("Cannot create(write) minidump file '").Append(name.c_str()).Append("': ")
                 .Append(ErrorDescription(error)).Append("."));
  }
  return written;
}

int UnhandledCrashFilter(int signal, const siginfo_t* info) {
  LogError(SignalSafeText().Append("UnhandledExceptionFilter called...oops"));
  if (signal == SIGTRAP) return 0;
  char path[kPathCapacity];
  MiniDump::CreateMiniDump(signal, info, path, sizeof(path));
  SignalSafeText message;
  message.Append(kMessageHead).Append(path).Append(kMessageMiddle).Append(g_settings.supportAddress);
  if (g_notify != nullptr && *g_notify) {
    (*g_notify)(message.c_str());
  } else {
    message.Append("\n");
    WriteAll(STDERR_FILENO, message.c_str(), message.size());
  }
  ::_exit(1);
}

std::string CrashMessageText(const std::string& reportPath, const std::string& supportAddress) {
  return kMessageHead + reportPath + kMessageMiddle + supportAddress;
}

void InstallCrashFilter(CrashReportSettings settings) {
  CopyInto(g_settings.reportFolder, sizeof(g_settings.reportFolder), settings.reportFolder);
  CopyInto(g_settings.logPath, sizeof(g_settings.logPath), settings.logPath);
  CopyInto(g_settings.supportAddress, sizeof(g_settings.supportAddress), settings.supportAddress);
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  g_settings.utcOffsetSeconds = local.tm_gmtoff;
  static std::function<void(const char*)> notify;
  notify = std::move(settings.notify);
  g_notify = &notify;

  // The first backtrace loads what unwinding needs; done here, so the filter does not allocate.
  void* warm[1];
  backtrace(warm, 1);

  static char alternateStack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof(alternateStack);
  sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kFatalSignals) sigaction(signal, &action, nullptr);
}
