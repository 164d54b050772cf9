#pragma once

#include <string>

#include "console/controller/operations/console_command.h"
#include "foundation/collections/parameters_list.h"

// The context of one console command run: named texts (keys compared exactly, walked in the
// order they were first set) and the command being run. Made on the caller's stack for one run;
// one thread at a time.
class ConsoleCommandContext : public IConsoleCommandExecutionContext {
 public:
  ConsoleCommandContext() = default;
  ConsoleCommandContext(const ConsoleCommandContext&) = delete;
  ConsoleCommandContext& operator=(const ConsoleCommandContext&) = delete;

  std::string GetParameterValue(const std::string& name) const override;
  void GetParameterAt(int index, std::string& name, std::string& value) const override;
  std::string GetParameterName(int index) const override;
  int GetParametersCount() const override { return values_.GetCount(); }
  void SetParameterValue(const std::string& name, const std::string& value) override;
  // The console's texts: a command context has no language of its own.
  const ILanguageDataProvider* GetLanguageDataProvider() const override;

  std::string GetHostID() const override { return GetParameterValue(kHostId); }
  std::string GetDeviceID() const override { return GetParameterValue(kDeviceId); }
  std::string GetDeviceType() const override { return GetParameterValue(kDeviceType); }
  IConsoleCommand* GetCommand() const override { return command_; }

  void SetHostID(const std::string& text) { SetParameterValue(kHostId, text); }
  void SetDeviceID(const std::string& text) { SetParameterValue(kDeviceId, text); }
  void SetDeviceType(const std::string& text) { SetParameterValue(kDeviceType, text); }
  void SetCommand(IConsoleCommand* command) { command_ = command; }
  // Sets every pair of `source` whose name is not empty, replacing values of the same name;
  // nothing for a null source.
  void CopyFrom(const IParameters* source);

 private:
  ParametersList<std::string> values_;
  IConsoleCommand* command_ = nullptr;
};
