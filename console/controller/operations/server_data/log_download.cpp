// A server's or an appliance's log file downloaded into the console's local copy, behind the
// task manager's progress dialog. A server log continues from the end of the local copy; an
// appliance log comes whole. The receiver keeps every name the server gives inside the
// console's logs folder.
#include <cstdint>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/task_manager.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/services/plugins/process_manager.h"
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
  // Another run in progress: nothing was downloaded, and nothing is wrong with the server.
  if (!tasks.RunSession(session, true)) return true;
  auto* call = static_cast<Delegates::LVFacade::LumivaneFacadeDelegateBase*>(task.Get());
  // A refusal of the server is no lost connection: the page shows the reply kept below.
  if (!Delivered(server, call->GetResponseType())) return false;
  GetProcessManager().SetLastResponse(reply.Get());
  return task->IsSucceeded() && !receiver->Refused() && !receiver->Failed();
}

bool ConsoleFrontController::DownloadServerLog(const HostID& server, const SharedPtr<LVLog>& log) {
  if (log.Get() == nullptr || GetConnectionsStorage().FindConnection(server).Get() == nullptr) return true;
  const SharedPtr<CLVResponse> reply(new CLVResponse());
  const Receiver receiver = CreateServerLogsReceiver(server, log, false, GetConfigurationManager().GetLogsFolder());
  const std::int64_t offset = static_cast<std::int64_t>(log->GetLocalFileSize());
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
  using Task = Delegates::LVFacade::Types::LVHostDelegate<ApplianceLogCall, std::string, Receiver>;
  const SharedPtr<Delegates::DelegateBase> task(
      new Task(&LumivaneFacade::GetVSALogFile, server, log->fileName, receiver, reply));
  return RunLogDownload(server, task, reply, receiver);
}
