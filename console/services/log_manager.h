#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/logging/log_sink.h"
#include "foundation/logging/text_message_builder.h"
#include "foundation/sync/critical_section.h"
#include "platform/os/file.h"

// The console's log: one text file per run with a start banner, version and system lines, and
// the error, warning and information lines that every console subsystem writes. Lines are laid
// out by TextMessageBuilder in the console form (stamp, nine-character level prefix, message,
// CR LF) and reach the file with one write each, unbuffered.
//
// Any thread may log. Lines are formatted on the calling thread and written under the log's
// lock, so lines never interleave. Until a successful Open, after a failed one and after Stop,
// every write is dropped; the log never reports a failure to its callers.
//
// Formats follow printf; a text that came from outside (a server reply, a file) is passed as a
// "%s" argument, never as the format.
//
// The process-wide log is also the process's log sink (log_sink.h): the foundation and the
// control-protocol client write to it without naming the console.
class LogManager : public ILogSink {
 public:
  // How many older console logs Open keeps.
  static constexpr int kKeepCount = 10;

  LogManager() = default;
  LogManager(const LogManager&) = delete;
  LogManager& operator=(const LogManager&) = delete;
  // Stops the log when it is still open.
  virtual ~LogManager();

  // Opens a new log file named `fileName` in `folder` (an empty folder: the console program's
  // folder followed by "LVLogs/") and writes the header. Before the file is created, older
  // console logs in the folder ("lvconsolelog*.log") beyond the newest keep-count are deleted;
  // with `keepBackup` an existing file of the same name is first renamed to its title followed
  // by ".bak". Does nothing when the log is already open or `fileName` is empty; a failure leaves
  // the log closed for the run.
  void Open(const std::string& fileName, const std::string& folder, bool keepBackup);

  // Writes the closing banner and closes the file; does nothing when the log is not open.
  void Stop();

  // A level 1 line; a non-zero `code` puts "code [ %X ]" directly before the message.
  void LogError(uint32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // A level 2 line with `text` as the message (not a format).
  void LogWarning(std::string_view text);
  // A level 3 line.
  void LogInfo(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A level 3 line: the message, " buffer=" and the bytes as upper-case hexadecimal between
  // double quotes (two digits per byte).
  void LogBuffer(const void* bytes, std::size_t count, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  // Level 6 and level 7 lines with `text` as the message.
  void LogEnter(std::string_view text);
  void LogLeave(std::string_view text);

  // Appends a finished line to the file.
  void Write(std::string_view line);

  // The log sink's lines: an error line with code 0 and an information line, `text` as the
  // message.
  void Error(std::string_view text) override;
  void Info(std::string_view text) override;

  // The extended-trace switch that callers read before writing their extra lines; off at start.
  bool IsTraceEnabled() const override { return traceEnabled_; }
  void SetTraceEnabled(bool enabled) { traceEnabled_ = enabled; }

 private:
  void DeleteOldLogs() const;
  bool OpenFile();
  void WriteHeader();
  void WriteLine(LogLevel level, uint32_t code, std::string_view message);

  std::string fileName_;
  std::string folder_;
  std::atomic<bool> enabled_{false};
  bool keepBackup_ = true;
  std::atomic<bool> traceEnabled_{false};
  os::File file_;
  CriticalSection lock_;
};

// The process-wide log, created closed on first use and installed as the process's log sink.
LogManager& GetLogManager();

// Takes the process-wide log away as the log sink, stops and destroys it; a later GetLogManager
// creates a new, closed one.
void ReleaseLogManager();

// Writes the level 3 line ">>> name" when made and "<<< name" when destroyed. `scopeName` is not
// copied and must outlive the object (a string literal). A local object of one thread.
class LogEnterLeave {
 public:
  explicit LogEnterLeave(const char* scopeName);
  LogEnterLeave(const LogEnterLeave&) = delete;
  LogEnterLeave& operator=(const LogEnterLeave&) = delete;
  virtual ~LogEnterLeave();

 private:
  const char* scopeName_;
};
