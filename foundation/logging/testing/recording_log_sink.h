#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "foundation/logging/log_sink.h"

// A log sink for tests: keeps every line, an error line prefixed "error: ", each followed by a
// line feed. Safe from any thread.
class RecordingLogSink : public ILogSink {
 public:
  explicit RecordingLogSink(bool traceEnabled = true) : traceEnabled_(traceEnabled) {}

  bool IsTraceEnabled() const override { return traceEnabled_; }
  void Error(std::string_view text) override { Add("error: ", text); }
  void Info(std::string_view text) override { Add("", text); }

  std::string All() const {
    std::lock_guard<std::mutex> hold(lock_);
    return lines_;
  }

 private:
  void Add(std::string_view prefix, std::string_view text) {
    std::lock_guard<std::mutex> hold(lock_);
    lines_.append(prefix).append(text) += '\n';
  }

  bool traceEnabled_;
  mutable std::mutex lock_;
  std::string lines_;
};

// Installs a recording sink for the life of the object (a test fixture's member).
class InstalledRecordingLogSink : public RecordingLogSink {
 public:
  InstalledRecordingLogSink() { InstallLogSink(*this); }
  ~InstalledRecordingLogSink() override { RemoveLogSink(*this); }
  InstalledRecordingLogSink(const InstalledRecordingLogSink&) = delete;
  InstalledRecordingLogSink& operator=(const InstalledRecordingLogSink&) = delete;
};
