// The automation library's log: one optional text file for the whole process, off until the
// root object's LogEnable switches it on.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/logging/log_sink.h"
#include "platform/os/file.h"

namespace lumivanex {

// Lines are laid out by TextMessageBuilder in the automation form: "%d-%m", two blanks,
// "%H:%M:%S", two blanks, the kind prefix ("INFO   : ", "ERROR  : " with "code [ %X ]" for a
// non-zero code, "FUNC   : "), the message and a line feed. The first line of each enabling is
// "* LUMIVANEX LOG STARTED!*", the last "* LUMIVANEX LOG CLOSED!*". Each line reaches the file
// with one unbuffered write as well-formed UTF-8 (an ill-formed part becomes U+FFFD).
//
// Safe from any thread, first use included: lines of different threads never interleave, and
// Enable, Disable and Destroy are serialised with the writers. The log never reports a
// failure to its callers; a failed Enable leaves it off with the reason as the thread's last
// error. Formats follow printf; a text from outside (a server reply) goes in as a "%s"
// argument, never as the format.
//
// It is also the log sink the control-protocol client traces into in the automation profile:
// while the log is on, every command and reply is traced (masked by the client).
class LogManager : public ILogSink {
 public:
  // The highest level LogFunction writes until Enable says otherwise.
  static constexpr int kDefaultLevel = 1;
  // The level of the entry and exit traces of LogEnterLeave.
  static constexpr int kEnterLeaveLevel = 3;
  // How many old console log files ("lvconsolelog*.log") the folder keeps when the log is on.
  static constexpr int kKeptFiles = 2;

  // Off, with the initial settings: append on, level kDefaultLevel. Tests make their own; the
  // library uses Instance.
  LogManager() = default;
  LogManager(const LogManager&) = delete;
  LogManager& operator=(const LogManager&) = delete;
  // Disables the log when it is on.
  ~LogManager() override;

  // The process-wide log, made off on first use.
  static LogManager& Instance();
  // Disables the process-wide log and returns it to its initial settings, as a new one would
  // be (the object itself stays, so a thread still holding it writes nothing, safely).
  static void Destroy();
  // The folder an empty folder stands for: "LumivaneXLogs/" in the user's data folder.
  static std::string DefaultFolder();

  // Switches the log on: does nothing while it is on or when `fileName` is empty. The file is
  // `folder` followed directly by `fileName` (no separator is put between them), in
  // DefaultFolder() when `folder` is empty; a missing folder is made (one level). Old console
  // logs of the folder beyond the newest kKeptFiles are deleted first. With `append` an
  // existing file is extended, otherwise the file is made anew; it is kept open for writing
  // with others allowed to read it but not to write it. Lines from LogFunction are written up
  // to `level`.
  void Enable(const std::string& fileName, const std::string& folder, bool append, int level);
  // Writes the closing line and closes the file; does nothing while the log is off.
  void Disable();
  bool IsEnabled() const { return enabled_; }

  // Appends a finished line while the log is on.
  void Write(std::string_view line);

  // An information line, whatever the level.
  void LogInfo(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // An error line: "code [ %X ]" of a non-zero `code` directly before the message.
  void LogError(uint32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // A function-trace line when `level` is not above the level given to Enable.
  void LogFunction(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // The log sink's forms: `text` is the message, not a format; the trace is on while the log
  // is.
  bool IsTraceEnabled() const override { return enabled_; }
  void Error(std::string_view text) override;
  void Info(std::string_view text) override;

 private:
  bool OpenFile(const std::string& path, bool append);
  void WriteLocked(std::string_view line);
  void DisableLocked();

  std::mutex lock_;  // the file and the settings
  std::string fileName_;
  std::string folder_;
  std::atomic<bool> enabled_{false};
  bool append_ = true;
  os::File file_;
  std::atomic<int> level_{kDefaultLevel};
};

}  // namespace lumivanex
