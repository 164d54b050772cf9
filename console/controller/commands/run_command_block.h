#pragma once

#include <string>

#include "foundation/memory/shared_ptr.h"

class CommandExecution;
class CommandOperation;
class CommandProgress;
class IAsyncOperationController;
class IConsoleCommandExecutionContext;
class IConsoleCommandResult;

// The most sends of one operation whose success flag stays clear: also the bound of an
// operation that asks for no limit.
constexpr int kMostCommandAttempts = 1000;

// Runs a block's server operations in order against the context's server ("HostID"), or the
// remote host an operation's "host" part names (a numbered channel of its own, logged in and
// logged off again on every way out), and leaves the outcome in `result`: each operation
// overwrites it, the first failure stops the block (state 3 refused or failed, 4 the remote
// host could not be reached, 5 a command could not be sent or got no reply). A reply whose
// success flag stays clear is sent again after the operation's pause until its attempts (at
// most kMostCommandAttempts) are used up; with a progress part of mode 1 a reply's
// "OperationId" is followed through the operation watcher to its end. An empty block does nothing. Runs on the caller's thread and
// blocks it meanwhile; context values are never logged (they may hold credentials).
void RunCommandBlock(IConsoleCommandExecutionContext& context, IAsyncOperationController* progress,
                     IConsoleCommandResult& result, const SharedPtr<CommandExecution>& block,
                     const SharedPtr<CommandProgress>& progressPart);

// The control command one operation sends: its parameters in their declared order (a fixed
// value, else the context's value under "valueFrom" or the parameter's name; nameless ones
// left out), "pluginname" last when the operation names a plug-in.
std::string BuildOperationCommand(const CommandOperation& operation,
                                  const IConsoleCommandExecutionContext& context);
