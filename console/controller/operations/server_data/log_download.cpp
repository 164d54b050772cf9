// A server's or an appliance's log file downloaded into the console's local copy, behind the
// task manager's progress dialog, which shows how much of it has come. A server log continues from the end of the local copy; an
// appliance log comes whole and replaces its copy. The receiver keeps every name the server
// gives inside the console's logs folder.
#include <cstdint>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/task_manager.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/plugins/loader/process_manager.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/facade/lumivane_facade_delegate.h"
#include "control_client/logs/logs_info.h"
#include "control_client/logs/server_logs_receiver.h"
#include "control_client/response.h"

namespace {

using Receiver = SharedPtr<ServerLogsReceiver>;
using ServerLogCall = int (*)(const HostID&, CLVResponse*, const std::string&, std::int64_t, const Receiver&);
using ApplianceLogCall = int (*)(const HostID&, CLVResponse*, const std::string&, const Receiver&);

}  // namespace

bool ConsoleFrontController::RunLogDownload(const HostID& server, const SharedPtr<Delegates::DelegateBase>& task,
                                            const SharedPtr<CLVResponse>& reply,
                                            const SharedPtr<ServerLogsReceiver>& receiver) {
  TaskManager& tasks = GetTaskManager();
  const SharedPtr<TaskManagerSession> session = tasks.CreateSession();
  session->AddTask(task);
  // The running session is looked up for each report rather than held: the session holds the
  // task, which holds the receiver.
  receiver->SetProgressReport([](int percent) {
    if (const SharedPtr<TaskManagerSession> running = GetTaskManager().GetCurrentSession(); running.Get() != nullptr) {
      running->ReportProgress(percent);
    }
  });
  // Another run in progress: nothing was downloaded, and nothing is wrong with the server.
  if (!tasks.RunSession(session, true)) return true;
  auto* call = static_cast<Delegates::LVFacade::LumivaneFacadeDelegateBase*>(task.Get());
  if (!Delivered(server, call->GetResponseType())) return false;
  // A refusal of the server, or a copy that could not be written (the facade's failed reply), is
  // no lost connection: the page shows the reply kept here, which says what went wrong.
  if (reply->IsOK() && receiver->Refused()) {
    reply->SetResult(CLVResponse::kInvalidParameterCode, true,
                     "The server named the log with a path: nothing was written.");
  }
  GetProcessManager().SetLastResponse(reply.Get());
  return true;
}

bool ConsoleFrontController::DownloadServerLog(const HostID& server, const SharedPtr<LVLog>& log) {
  if (log.Get() == nullptr || GetConnectionsStorage().FindConnection(server).Get() == nullptr) return true;
  const SharedPtr<CLVResponse> reply(new CLVResponse());
  const Receiver receiver = CreateServerLogsReceiver(server, log, false, GetConfigurationManager().GetLogsFolder());
  // The copy on disk, whether or not this entry (a list read again) knows it yet. One longer
  // than the server's file is of an earlier file of that name, rotated since. A download from
  // the start (also of an entry without a name, which the server names in its answer) replaces
  // the copy rather than adding the whole file to it.
  std::uint64_t copied = receiver->CopySize();
  if (log->size != 0 && copied > log->size) copied = 0;
  if (copied == 0) receiver->ReplaceCopy();
  const std::int64_t offset = static_cast<std::int64_t>(copied);
  using Task = Delegates::LVFacade::Types::LVHostDelegate<ServerLogCall, std::string, std::int64_t, Receiver>;
  const SharedPtr<Delegates::DelegateBase> task(
      new Task(&LumivaneFacade::GetLog, server, log->fileName, offset, receiver, reply));
  return RunLogDownload(server, task, reply, receiver);
}

bool ConsoleFrontController::DownloadApplianceLog(const HostID& server, const SharedPtr<LVLog>& log) {
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  if (log.Get() == nullptr || connection.Get() == nullptr || connection->GetVSAServer().Get() == nullptr) return true;
  const SharedPtr<CLVResponse> reply(new CLVResponse());
  const Receiver receiver(
      new ServerLogsReceiver(server, log, false, GetConfigurationManager().GetLogsFolder(), logs::LogKind::kAppliance));
  receiver->ReplaceCopy();  // the file comes whole
  using Task = Delegates::LVFacade::Types::LVHostDelegate<ApplianceLogCall, std::string, Receiver>;
  const SharedPtr<Delegates::DelegateBase> task(
      new Task(&LumivaneFacade::GetVSALogFile, server, log->fileName, receiver, reply));
  return RunLogDownload(server, task, reply, receiver);
}
