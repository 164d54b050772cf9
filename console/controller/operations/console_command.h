#pragma once

#include <string>

// The console commands that plug-ins declare, as far as the controller runs them: a command
// gives the handler that does its work on the controller's worker thread.

class IAsyncOperationController;
class IConsoleCommand;
class IParameters;

// Does one command's work. `progress` is null when nothing shows the progress.
class IConsoleCommandHandler {
 public:
  virtual ~IConsoleCommandHandler() = default;
  virtual void Run(IConsoleCommand& command, IAsyncOperationController* progress,
                   IParameters& parameters) = 0;
};

class IConsoleCommand {
 public:
  virtual ~IConsoleCommand() = default;
  // The name the plug-in description gives the command; empty for a command made in code.
  virtual std::string GetName() const { return {}; }
  // Null when the command has nothing to run.
  virtual IConsoleCommandHandler* GetOperationHandler() = 0;
};
