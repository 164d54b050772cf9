#pragma once

#include <string_view>

#include "foundation/profile.h"

// Where the control connection writes its lines: the socket failures of a connect as error
// lines, and, when the extended trace is on, each command and reply (with their secrets masked,
// see trace_mask.h). The console writes to its console log; the automation library passes its
// own log. Implementations are safe from any thread.
class IConnectionLog {
 public:
  virtual ~IConnectionLog() = default;

  virtual bool IsTraceEnabled() const = 0;
  // An error line with code 0; `text` is the message, not a format.
  virtual void Error(std::string_view text) = 0;
  // An information line; `text` is the message, not a format.
  virtual void Info(std::string_view text) = 0;
};

// The console's log (GetLogManager), shared by every connection of the process.
IConnectionLog& ConsoleConnectionLog();

// A log that drops everything, for the automation library until its log is enabled.
IConnectionLog& SilentConnectionLog();

// The log a profile writes to when its caller names none.
IConnectionLog& DefaultConnectionLog(Profile profile);
