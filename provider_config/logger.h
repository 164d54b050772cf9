#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/os/time.h"

// The log writer of the configuration library: lines of month/day, time with milliseconds,
// thread id (hexadecimal) and a facility label, then the message, each written to standard
// error with one write. Opening a log file puts the file over the process's standard error, so
// every later line (and whatever else the process writes there) goes to it.
//
// No lock: each line is built in its own LogMessage and leaves in one write, so lines of several
// threads never mix within a line. The level, the mask and the log file are set once at start,
// before other threads exist. Passwords and secrets are never handed to it.

// Facility numbers and their labels in the library's table.
inline constexpr int kFacilityError = 0;
inline constexpr int kFacilityFunction = 1;
inline constexpr int kFacilityResource = 2;
inline constexpr int kFacilityProvider = 3;
inline constexpr int kFacilityConfigurator = 4;

// Bits of the mask above the 30 facility bits.
inline constexpr std::uint32_t kLogMaskNoStandardError = 0x40000000u;
inline constexpr std::uint32_t kLogMaskNoDebuggerOutput = 0x80000000u;

class Logger {
 public:
  // `facility_names` is a table of labels ended by a null entry; it must outlive the logger.
  // Constant: a logger defined at namespace scope exists before any code of its program or
  // module runs, so every constructor that logs finds it.
  constexpr Logger(int level, std::uint32_t mask, const char* const* facility_names)
      : m_level(level), m_mask(mask), m_facilityNames(facility_names) {}
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  void SetLevel(int level) { m_level = level; }
  int GetLevel() const { return m_level; }
  void SetMask(std::uint32_t mask) { m_mask = mask; }

  // True when `level` is at most the logger's level and the facility is negative, or below 30
  // with its bit set in the mask.
  bool IsEnabled(int level, int facility) const;

  // The facility's label; "Facility ???" for a number beyond the table.
  const char* GetFacilityName(int facility) const;

  // Writes the text to standard error in one write, unless the mask says not to. The debugger
  // output of the original platform has no counterpart here.
  void Write(const char* text, std::size_t length) const;

  // Creates (or replaces) the file `folder` + the name `name_format` gives with the prefix and
  // the local date and time (year, month, day, hour, minute, second), creating `folder` itself
  // when it is missing, and makes it the process's standard error. `folder` ends with "/".
  // False, with an error line on the old standard error, when the file cannot be created.
  bool OpenLogFile(const std::string& folder, const std::string& prefix, const std::string& name_format);

  const std::string& GetFileName() const { return m_fileName; }

 private:
  int m_level;
  std::uint32_t m_mask;
  std::string m_nameFormat;
  std::string m_folder;
  std::string m_prefix;
  std::string m_fileName;
  os::CalendarTime m_openTime;  // local time at which the log file was opened
  const char* const* m_facilityNames;
};

// The library's logger: level 0, facilities 0 to 27, standard error on, debugger output off.
extern constinit Logger g_logger;
// The logger in use; every log statement does nothing while it is null.
extern Logger* g_activeLogger;

// One line under construction, bound to a logger. At most 1198 characters of content.
class LogMessage {
 public:
  static constexpr int kCapacity = 1198;

  explicit LogMessage(Logger* logger) : m_logger(logger) {}
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;

  // Appends "m/d h:mm:ss.mmm tid label" of the local time, the calling thread and the facility.
  void Begin(int facility);
  // Appends the formatted text when it fits whole in the room left; else appends nothing.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Appends the characters of `text` while there is room.
  void Append(const char* text);
  // Appends a line end and rows of 16 bytes: offset, hexadecimal digits and characters.
  void HexDump(const void* bytes, std::size_t count);
  // Ends the line with CR LF (unless it ends with a line feed or is 1197 characters or more),
  // writes it and empties the message for another line.
  void Flush();

  const char* text() const { return m_text; }
  int length() const { return m_length; }

 private:
  char m_text[1200] = {};
  int m_length = 0;
  Logger* m_logger;
};

// A log statement: the line `format` makes, prefixed for `facility`, written to the active
// logger when `level` is 0 (errors, written at every level) or enabled for the facility.
void LogLine(int level, int facility, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Logs ">>> name" on entry and "<<< name" on exit of a scope, at level 3 of facility 1. The name
// is the caller's and must outlive the tracer.
class ScopeTrace {
 public:
  explicit ScopeTrace(const char* function_name);
  ~ScopeTrace();
  ScopeTrace(const ScopeTrace&) = delete;
  ScopeTrace& operator=(const ScopeTrace&) = delete;

 private:
  const char* m_name;
};
