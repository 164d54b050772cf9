#pragma once

#include <csignal>
#include <cstddef>
#include <functional>
#include <string>

// The console's crash filter. A fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) writes a
// crash report into the user's configuration folder, appends the filter's lines to the console
// log, shows the user where the report is and ends the process with exit code 1.
//
// The report holds the signal, its code and fault address, the process and thread, the time, the
// backtrace of the faulting thread and the tail of the console log. It holds no memory image: a
// full image would carry every password and secret the console held. The file is readable by its
// owner only (mode 0600).
//
// Everything the filter does between the signal and the report on disk is async-signal-safe
// (fixed buffers, plain system calls; no allocation, no lock of the console log). Only the
// message hook, run after the report is written, is ordinary code.

// What the filter needs, given once at start-up.
struct CrashReportSettings {
  // Where reports go: the per-user configuration folder, ending with a separator.
  std::string reportFolder;
  // The console log: its tail goes into the report and the filter's lines are appended to it.
  // Empty: no log.
  std::string logPath;
  // The support address that ends the message to the user; empty leaves it out.
  std::string supportAddress;
  // Shows the message to the user (the notification manager's error box). Empty: the message
  // goes to standard error.
  std::function<void(const char* message)> notify;
};

// The crash report writer. Reports are written one at a time in the whole process.
class MiniDump {
 public:
  virtual ~MiniDump() = default;

  // Writes the report of `signal` ("lvconsole.YYYYMMDD.hhmmss.mdmp" in the report folder, local
  // time) and copies its full path into `path` (of `size` bytes). Returns false when the report
  // could not be created or written, with the reason in the console log; `path` is then the name
  // that was tried, or empty when no name could be formed. Async-signal-safe.
  static bool CreateMiniDump(int signal, const siginfo_t* info, char* path, std::size_t size);
};

// Installs the settings and the filter for the fatal signals (on an alternate stack for the
// installing thread, so that a stack overflow there is reported too). A second call replaces
// the settings.
void InstallCrashFilter(CrashReportSettings settings);

// The filter: logs "UnhandledExceptionFilter called...oops", passes a breakpoint (SIGTRAP) on by
// returning 0 without writing anything, and otherwise writes the report, shows the message and
// ends the process with exit code 1 (it does not return).
int UnhandledCrashFilter(int signal, const siginfo_t* info);

// The message to the user: where the report is and whom to report the problem to.
std::string CrashMessageText(const std::string& reportPath, const std::string& supportAddress);
