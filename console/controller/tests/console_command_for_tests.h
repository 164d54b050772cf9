#pragma once

#include <string>

#include "console/controller/operations/console_command.h"

// A console command made in code for tests: a name, run mode 1, no progress, configuration or
// confirmation; it accepts every context, initialises to state 1 and executes nothing. Tests
// override what they watch.
class ConsoleCommandForTests : public IConsoleCommand {
 public:
  explicit ConsoleCommandForTests(std::string name = "test") : name_(std::move(name)) {}
  std::string GetName() const override { return name_; }
  std::string GetDescription() const override { return name_; }
  int GetRunMode() const override { return 1; }
  int GetProgressMode() const override { return 0; }
  int HasConfiguration() const override { return 0; }
  std::string GetConfirmationText() const override { return {}; }
  bool Validate(IConsoleCommandExecutionContext&) override { return true; }
  bool Initialize(IConsoleCommandExecutionContext&, IAsyncOperationController*,
                  IConsoleCommandResult& result) override {
    result.SetState(IConsoleCommandResult::kSucceeded);
    return true;
  }
  void Execute(IConsoleCommandExecutionContext&, IAsyncOperationController*,
               IConsoleCommandResult&) override {}

 private:
  std::string name_;
};
