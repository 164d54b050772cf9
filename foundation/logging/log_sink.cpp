#include "foundation/logging/log_sink.h"

#include <atomic>

namespace {

std::atomic<ILogSink*> installed{nullptr};

class ForwardingSink final : public ILogSink {
 public:
  bool IsTraceEnabled() const override {
    ILogSink* sink = installed.load();
    return sink != nullptr && sink->IsTraceEnabled();
  }
  void Error(std::string_view text) override {
    if (ILogSink* sink = installed.load()) sink->Error(text);
  }
  void Info(std::string_view text) override {
    if (ILogSink* sink = installed.load()) sink->Info(text);
  }
};

class DroppingSink final : public ILogSink {
 public:
  bool IsTraceEnabled() const override { return false; }
  void Error(std::string_view) override {}
  void Info(std::string_view) override {}
};

}  // namespace

void InstallLogSink(ILogSink& sink) { installed.store(&sink); }

void RemoveLogSink(const ILogSink& sink) {
  ILogSink* expected = const_cast<ILogSink*>(&sink);
  installed.compare_exchange_strong(expected, nullptr);
}

ILogSink& ProcessLogSink() {
  static ForwardingSink sink;
  return sink;
}

ILogSink& SilentLogSink() {
  static DroppingSink sink;
  return sink;
}
