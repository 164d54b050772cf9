#include "control_client/connection/connection_log.h"

#include <string>

#include "console/services/log_manager.h"

namespace {

class ConsoleLog final : public IConnectionLog {
 public:
  bool IsTraceEnabled() const override { return GetLogManager().IsTraceEnabled(); }
  void Error(std::string_view text) override {
    GetLogManager().LogError(0, "%s", std::string(text).c_str());
  }
  void Info(std::string_view text) override {
    GetLogManager().LogInfo("%s", std::string(text).c_str());
  }
};

class SilentLog final : public IConnectionLog {
 public:
  bool IsTraceEnabled() const override { return false; }
  void Error(std::string_view) override {}
  void Info(std::string_view) override {}
};

}  // namespace

IConnectionLog& ConsoleConnectionLog() {
  static ConsoleLog log;
  return log;
}

IConnectionLog& SilentConnectionLog() {
  static SilentLog log;
  return log;
}

IConnectionLog& DefaultConnectionLog(Profile profile) {
  return profile == Profile::kConsole ? ConsoleConnectionLog() : SilentConnectionLog();
}
