#pragma once

#include <string>

#include "console/controller/operations/wizard_execution_context.h"
#include "foundation/values/parameters.h"

// The console commands that plug-in descriptions declare, as the controller runs them: the
// command's operations, the context one run of it reads and the result the run fills.

class IAsyncOperationController;
class IConsoleCommand;

// The named values one command run works with: the server ("HostID", the text form of its
// identity), the device ("deviceID", may be empty), its type ("CtxDeviceType"), the device's
// parameters and the values the run gathered. Keys compare exactly; a missing key reads as the
// empty text. Used by one thread at a time.
class IConsoleCommandExecutionContext : public IConsoleExecutionContext {
 public:
  static constexpr char kHostId[] = "HostID";
  static constexpr char kDeviceId[] = "deviceID";
  static constexpr char kDeviceType[] = "CtxDeviceType";

  virtual std::string GetHostID() const = 0;
  virtual std::string GetDeviceID() const = 0;
  virtual std::string GetDeviceType() const = 0;
  // The command being run; not owned, may be null.
  virtual IConsoleCommand* GetCommand() const = 0;
};

// What a command run leaves: a state (0 not run, 1 succeeded, 3 failed, 4 the connection to an
// operation's remote host failed, 5 a command could not be sent or got no reply), a message,
// details and named values copied from the replies. The caller owns it; the run fills it, on
// the run's thread.
class IConsoleCommandResult : public IParameters {
 public:
  static constexpr int kNotRun = 0;
  static constexpr int kSucceeded = 1;
  static constexpr int kFailed = 3;
  static constexpr int kHostConnectionFailed = 4;
  static constexpr int kSendFailed = 5;

  virtual void SetParameterValue(const std::string& name, const std::string& value) = 0;
  // The state is read and written as one value: a run may hand it from a worker.
  virtual void SetState(int state) = 0;
  virtual int GetState() const = 0;
  virtual void SetMessage(const std::string& message) = 0;
  virtual std::string GetMessage() const = 0;
  virtual void SetDetails(const std::string& details) = 0;
  virtual std::string GetDetails() const = 0;
};

// A console command: it checks its context, asks to be confirmed, prepares itself, may have
// configuration pages, and runs its server operations. One object serves any number of runs;
// it keeps no state of a run. Validate and Initialize run on the user-interface thread,
// Execute on the controller's command worker (it never touches a window; progress goes to
// `progress`, null when nothing shows it).
class IConsoleCommand {
 public:
  virtual ~IConsoleCommand() = default;
  virtual std::string GetName() const = 0;
  // The description in the console's language.
  virtual std::string GetDescription() const = 0;
  // 1 runs Execute; any other mode stops after the configuration.
  virtual int GetRunMode() const = 0;
  // 1: the operations are server-side asynchronous ones followed to their end with a
  // determinate bar; 0 or 2: synchronous.
  virtual int GetProgressMode() const = 0;
  // 1 when the command has configuration pages.
  virtual int HasConfiguration() const = 0;
  // The question to confirm the run with; empty when none is asked.
  virtual std::string GetConfirmationText() const = 0;
  // False when the command must not run (it has shown why, if its description says so).
  virtual bool Validate(IConsoleCommandExecutionContext& context) = 0;
  // The preparatory operations; the outcome is in `result`. Always true.
  virtual bool Initialize(IConsoleCommandExecutionContext& context,
                          IAsyncOperationController* progress, IConsoleCommandResult& result) = 0;
  // The main operations; the outcome is in `result`.
  virtual void Execute(IConsoleCommandExecutionContext& context,
                       IAsyncOperationController* progress, IConsoleCommandResult& result) = 0;
};

// What the command worker is started with: the run's context and result and the progress sink
// (null when no dialog shows the progress). None of them is owned.
class IAsyncOperationContext {
 public:
  virtual ~IAsyncOperationContext() = default;
  virtual IConsoleCommandExecutionContext* GetExecutionContext() const = 0;
  virtual IConsoleCommandResult* GetResult() const = 0;
  virtual IAsyncOperationController* GetProgressController() const = 0;
};

class AsynchronousOperationContext : public IAsyncOperationContext {
 public:
  AsynchronousOperationContext() = default;
  AsynchronousOperationContext(IConsoleCommandExecutionContext* context,
                               IConsoleCommandResult* result, IAsyncOperationController* progress)
      : context_(context), result_(result), progress_(progress) {}

  IConsoleCommandExecutionContext* GetExecutionContext() const override { return context_; }
  IConsoleCommandResult* GetResult() const override { return result_; }
  IAsyncOperationController* GetProgressController() const override { return progress_; }

 private:
  IConsoleCommandExecutionContext* context_ = nullptr;
  IConsoleCommandResult* result_ = nullptr;
  IAsyncOperationController* progress_ = nullptr;
};
