#pragma once

#include <string_view>

// Where the code below the console (the foundation, the control-protocol client) writes its log
// lines, so that it never names the console's log. The program that owns a log implements this
// interface and installs it at start: the console its log manager, the automation library its
// own log. Until a sink is installed, and after it is taken away, lines are dropped.
//
// Implementations are safe from any thread and never report a failure to their callers.
class ILogSink {
 public:
  virtual ~ILogSink() = default;

  // The extended-trace switch that callers read before writing their extra lines.
  virtual bool IsTraceEnabled() const = 0;
  // An error line with code 0; `text` is the message, not a format.
  virtual void Error(std::string_view text) = 0;
  // An information line; `text` is the message, not a format.
  virtual void Info(std::string_view text) = 0;
};

// Makes `sink` the process's log; it must outlive its installation and the lines other threads
// are still writing through it when it is taken away (the owner stops its writers first, as
// the console does at exit). Installing replaces the sink installed before.
void InstallLogSink(ILogSink& sink);

// Takes `sink` away when it is the one installed (a later owner's sink stays).
void RemoveLogSink(const ILogSink& sink);

// The process's log: forwards each line to the sink installed at the time of the line, drops it
// when there is none. One object for the whole run, so a caller may keep the reference.
ILogSink& ProcessLogSink();

// A log that drops every line.
ILogSink& SilentLogSink();
