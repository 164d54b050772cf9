#include "console/controller/commands/run_command_block.h"

#include <algorithm>
#include <optional>
#include <string>

#include "console/controller/commands/command_execution.h"
#include "console/controller/commands/command_validation.h"
#include "console/controller/operations/asynchronous_operations_watch_manager.h"
#include "console/controller/operations/console_command.h"
#include "console/controller/operations/console_operation.h"
#include "console/controller/operations/described/operation_remote_host_parameters.h"
#include "console/controller/operations/described/server_operation.h"
#include "console/services/localization/localization_manager.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/socket_service_handle_holder.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/clock.h"

namespace {

constexpr uint32_t kWatchPollMs = 1000;

// How one operation of a block ended: on to the next, or the block stops.
enum class Step { kNext, kStop };

void Fail(IConsoleCommandResult& result, int state, const std::string& message,
          const std::string& details) {
  result.SetState(state);
  result.SetMessage(message);
  result.SetDetails(details);
}

// Opens and logs in the channel to the operation's remote host, held by `holder`; false with
// the result set when either failed.
bool ConnectRemoteHost(const OperationRemoteHostParameters& host,
                       IConsoleCommandExecutionContext& context, const CommandOperation& operation,
                       HostID& server, unsigned& channel, CLVResponse& reply,
                       LumivaneFacade::SocketServiceHandleHolder& holder,
                       IConsoleCommandResult& result) {
  server = host.GetHost(context);
  const int opened = LumivaneFacade::OpenChannel(server, &reply, &channel);
  holder.Set(server, channel);
  if (opened != 0 || channel == 0 || !reply.IsOK()) {
    result.SetState(IConsoleCommandResult::kHostConnectionFailed);
    result.SetDetails(GetLocalizationManager().GetText("IDS_MSG_ERR_HOST_CONNECTION_FAILED"));
    return false;
  }
  if (!LogInToRemoteHost(server, context, host, reply, channel)) {
    Fail(result, IConsoleCommandResult::kFailed, operation.GetLocalizedErrorMessage(),
         reply.GetDescription());
    return false;
  }
  return true;
}

// The sends an operation gets: its count, bounded, so that neither "no limit" (0 or less) nor
// a count past the bound resends for ever to a server whose flag never sets, behind a
// progress dialog that cannot be cancelled.
int AttemptsOf(const CommandOperation& operation) {
  const int count = operation.GetAttemptCount();
  return count <= 0 ? kMostCommandAttempts : std::min(count, kMostCommandAttempts);
}

// Why the reply tells of a failure, or no value when it tells of success. The success flag
// follows the status field; an operation that names none is judged by the reply's fields too,
// since a device plug-in answers a request it could not carry out under a 200 status, its
// field reading "Failed: ...".
std::optional<std::string> FailureOf(const CommandOperation& operation, CLVResponse& reply) {
  if (!reply.IsSucceeded()) return reply.GetDescription();
  if (!operation.GetStatusField().empty()) return std::nullopt;
  std::string failed = reply.GetFailedFieldValue();
  if (failed.empty()) return std::nullopt;
  return failed;
}

// Sends again while the reply tells of a failure, until the attempts are used up.
Step CompleteSynchronously(const CommandOperation& operation, const HostID& server,
                           unsigned channel, const std::string& command, CLVResponse& reply,
                           IConsoleCommandResult& result) {
  const int attempts = AttemptsOf(operation);
  for (int attempt = 1;; ++attempt) {
    const std::optional<std::string> failure = FailureOf(operation, reply);
    if (!failure) break;
    if (attempt == attempts) {
      Fail(result, IConsoleCommandResult::kFailed, operation.GetLocalizedErrorMessage(), *failure);
      return Step::kStop;
    }
    os::Sleep(static_cast<uint32_t>(std::max(operation.GetAttemptPause(), 0)));
    if (LumivaneFacade::SendCommandOnChannel(server, &reply, command, channel) != 0) {
      result.SetState(IConsoleCommandResult::kSendFailed);
      return Step::kStop;
    }
  }
  result.SetState(IConsoleCommandResult::kSucceeded);
  result.SetMessage(reply.GetDescription());
  return Step::kNext;
}

// Follows the reply's server-side operation on the context's server, where its id means
// something, until the watcher delivers its end (it delivers one also when it stops). A reply
// without one ends there, as its fields tell.
Step CompleteAsynchronously(IConsoleCommandExecutionContext& context,
                            IAsyncOperationController* progress, const CommandProgress& part,
                            const CommandOperation& operation, CLVResponse& reply,
                            IConsoleCommandResult& result) {
  const std::string operationId = reply.GetParam("OperationId");
  if (operationId.empty()) {
    if (const std::optional<std::string> failure = FailureOf(operation, reply)) {
      Fail(result, IConsoleCommandResult::kFailed, operation.GetLocalizedErrorMessage(), *failure);
      return Step::kStop;
    }
    return Step::kNext;
  }
  OperationExecutionResult watched;
  AsynchronousOperationsWatchManager* watcher = AsynchronousOperationsWatchManager::Instance();
  if (watcher == nullptr) {
    watched.SetResultCode(AsynchronousOperationsWatchManager::kConnectionFailed);
  } else {
    watcher->Watch(operationId, progress, part.GetStatusField(), part.GetValueField(),
                   HostIdFromText(context.GetHostID()), context.GetDeviceID(), &watched);
  }
  while (watched.GetResultCode() == 0) os::Sleep(kWatchPollMs);
  if (watched.GetResultCode() == AsynchronousOperationsWatchManager::kCompleted) return Step::kNext;
  Fail(result, IConsoleCommandResult::kFailed, watched.GetMessage(), std::string());
  return Step::kStop;
}

Step RunOperation(IConsoleCommandExecutionContext& context, IAsyncOperationController* progress,
                  IConsoleCommandResult& result, const CommandOperation& operation,
                  const CommandProgress* progressPart) {
  const std::string command = BuildOperationCommand(operation, context);
  HostID server = HostIdFromText(context.GetHostID());
  unsigned channel = 0;
  CLVResponse reply;
  // Declared before the channel opens: it logs the channel off on every way out of here.
  LumivaneFacade::SocketServiceHandleHolder holder;
  if (const OperationRemoteHostParameters* host = operation.GetHostParameters()) {
    if (!ConnectRemoteHost(*host, context, operation, server, channel, reply, holder, result)) {
      return Step::kStop;
    }
  }
  reply.SetResultKey(operation.GetStatusField());
  if (LumivaneFacade::SendCommandOnChannel(server, &reply, command, channel) != 0) {
    result.SetState(IConsoleCommandResult::kSendFailed);
    return Step::kStop;
  }
  if (!reply.IsOK()) {
    Fail(result, IConsoleCommandResult::kFailed, operation.GetLocalizedErrorMessage(),
         reply.GetDescription());
    return Step::kStop;
  }
  result.SetState(IConsoleCommandResult::kSucceeded);
  result.SetMessage(reply.GetDescription());
  const Step step =
      progressPart != nullptr && progressPart->GetMode() == 1
          ? CompleteAsynchronously(context, progress, *progressPart, operation, reply, result)
          : CompleteSynchronously(operation, server, channel, command, reply, result);
  if (step == Step::kStop) return step;
  if (result.GetState() == IConsoleCommandResult::kSucceeded) operation.ApplyContextParams(reply, result);
  return Step::kNext;
}

}  // namespace

std::string BuildOperationCommand(const CommandOperation& operation,
                                  const IConsoleCommandExecutionContext& context) {
  LVCommandBuilder command(operation.GetOperationName());
  for (int i = 0; i < operation.GetParameterCount(); ++i) {
    std::string name;
    std::string valueFrom;
    std::string value;
    operation.GetParameter(i, name, valueFrom, value);
    if (name.empty()) continue;
    if (value.empty()) value = context.GetParameterValue(valueFrom.empty() ? name : valueFrom);
    command.AddParam(name, value);
  }
  if (!operation.GetPluginName().empty()) command.AddParam("pluginname", operation.GetPluginName());
  return command.GetXml();
}

void RunCommandBlock(IConsoleCommandExecutionContext& context, IAsyncOperationController* progress,
                     IConsoleCommandResult& result, const SharedPtr<CommandExecution>& block,
                     const SharedPtr<CommandProgress>& progressPart) {
  if (block.Get() == nullptr) return;
  for (int i = 0; i < block->GetConditionCount(); ++i) {
    const SharedPtr<CommandCondition> condition = block->GetCondition(i);
    if (!condition->IsApplicable(context)) continue;
    const SharedPtr<CommandOperation> operation = condition->GetOperation(0);
    if (operation.Get() == nullptr || operation->HasServerOperation() != 1) continue;
    if (operation->GetOperationName().empty()) continue;
    if (RunOperation(context, progress, result, *operation, progressPart.Get()) == Step::kStop) return;
  }
}
