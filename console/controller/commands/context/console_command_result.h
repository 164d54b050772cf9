#pragma once

#include <atomic>
#include <string>

#include "console/controller/operations/console_command.h"
#include "foundation/collections/parameters_list.h"

// The result of console command runs: state 0 at construction, message, details and named texts
// in the order they were first set. The caller owns it. The state may be read by one thread
// while another sets it; the rest belongs to the thread that runs the command.
class ConsoleCommandResult : public IConsoleCommandResult {
 public:
  ConsoleCommandResult() = default;
  ConsoleCommandResult(const ConsoleCommandResult&) = delete;
  ConsoleCommandResult& operator=(const ConsoleCommandResult&) = delete;

  std::string GetParameter(const std::string& name) const override { return values_.GetValue(name); }
  // Nothing (both emptied) for an index outside the values.
  void GetParameterAt(int index, std::string& name, std::string& value) const override;
  std::string GetParameterName(int index) const override;
  int GetParameterCount() const override { return values_.GetCount(); }
  void SetParameterValue(const std::string& name, const std::string& value) override {
    values_.SetValue(name, value);
  }

  void SetState(int state) override { state_.store(state); }
  int GetState() const override { return state_.load(); }
  void SetMessage(const std::string& message) override { message_ = message; }
  std::string GetMessage() const override { return message_; }
  void SetDetails(const std::string& details) override { details_ = details; }
  std::string GetDetails() const override { return details_; }

 private:
  std::atomic<int> state_{kNotRun};
  std::string message_;
  std::string details_;
  ParametersList<std::string> values_;
};
