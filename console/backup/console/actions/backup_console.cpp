/*
 * Carries out the console's operations on backup servers by sending blocking requests through
 * BackupFacade, then updating the views or reporting the failure. A login connects, reads the
 * client list and then the storage; later refreshes repeat those two reads in the same order.
 * Operations that remove, stop, clear or control something ask the user first. The shared state is
 * the stored server list and each server's connection state. A request that finds the connection
 * gone leads to BackupServerLostConnection, which resets that state and passes the window work to
 * the UI thread.
 */
#include "console/backup/console/actions/backup_console.h"

#include <functional>
#include <utility>
#include <vector>

#include "console/backup/client/facade/backup_facade.h"
#include "console/backup/client/facade/facade_addressing.h"
#include "console/backup/client/facade/remote_installer.h"
#include "console/backup/client/quarlen_response.h"
#include "console/backup/client/transport/lv_ostwain.h"
#include "console/backup/model/agent_info.h"
#include "console/backup/model/backup_server.h"
#include "console/backup/model/backup_servers_storage.h"
#include "console/backup/model/event_notification.h"
#include "console/backup/model/job_info.h"
#include "console/backup/model/storage_pool_info.h"
#include "console/backup/model/virtual_host_info.h"
#include "console/controller/backup_actions.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/wait_dialogs/window_thread_exchange_wait.h"
#include "console/controller/window_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/security/installation_settings.h"
#include "platform/ui/app/ui_thread.h"

namespace {

// The answer of AskYesNo that Confirm takes as consent; any other value counts as a no.
constexpr int kYes = 6;

// The server's name as the user knows it.
std::string DisplayName(const BackupServer& server) { return server.GetHostID().GetValueText(); }

// Runs `work` on the UI thread: at once there, else queued behind what is queued already.
void OnUiThread(std::function<void()> work) {
  // On the UI thread the work is finished when this returns. From a worker it may still be queued
  // then, so the work must not refer to the caller's local variables.
  if (ui::IsUiThread()) {
    work();
  } else {
    ui::PostToUiThread(std::move(work));
  }
}

// A command that could not be sent found the connection gone; a refusal before sending (a text
// too long for its field) carries its reason instead.
bool IsConnectionGone(const QuarlenResponse& response) {
  return response.GetStatus() == QuarlenResponse::kStatusNotSent && response.GetMessage().empty();
}

// The listed server that holds the pool; empty when none does any more.
SharedPtr<BackupServer> ServerOfPool(const StoragePoolInfo& pool) {
  BackupServersStorage& servers = GetBackupServersStorage();
  for (int i = 0; i < servers.GetCount(); ++i) {
    const SharedPtr<BackupServer> server = servers.GetServer(i);
    if (server.Get() == nullptr) continue;
    for (int p = 0; p < server->GetStoragePoolCount(); ++p) {
      // Compares addresses, not contents: only the very object the server holds is found, not a
      // copy with equal values.
      if (server->GetStoragePool(p).Get() == &pool) return server;
    }
  }
  return SharedPtr<BackupServer>();
}

}  // namespace

SharedPtr<QuarlenResponse> BackupConsole::NewResponse() {
  return SharedPtr<QuarlenResponse>(new QuarlenResponse());
}

// The controller is kept by reference and so must outlive the console.
BackupConsole::BackupConsole(ConsoleFrontController& controller, BackupConsoleHooks hooks)
    : controller_(controller), hooks_(std::move(hooks)) {}

bool BackupConsole::LoginToBackupServer(const SharedPtr<BackupServer>& server, bool automatic) {
  if (server.Get() == nullptr) return false;
  if (server->GetState() == BackupServer::kStateConnected) return true;
  const std::string name = DisplayName(*server);
  const std::string address = backup_blocking::AddressText(server->GetHostID());
  // Tested before the login is asked for, so the user types no password for a server that does not
  // answer.
  if (hooks_.reachable && !hooks_.reachable(address)) {
    GetLogManager().LogError(0, "LoginToBackupServer>> server %s does not answer", name.c_str());
    if (!automatic) ShowError(GetLocalizationManager().FormatText("IDS_MSG_ERR_BACKUP_SERVER_NOT_REACHABLE", name));
    return false;
  }
  BackupLogin login{server->GetLastLoginName(), server->GetLastLoginPassword(), server->IsPasswordSaved()};
  // Only an automatic login with a saved password goes on with the stored login. An automatic one
  // without it ends here, so it never opens the login dialog; a login the user started goes
  // through askLogin even when a password is saved.
  if (!automatic || !server->IsPasswordSaved()) {
    if (automatic || !hooks_.askLogin) return false;
    const std::optional<BackupLogin> typed = hooks_.askLogin(*server);
    if (!typed) return false;
    login = *typed;
  }
  return LoginWith(server, login, automatic);
}

bool BackupConsole::LoginWith(const SharedPtr<BackupServer>& server, const BackupLogin& login,
                              bool automatic) {
  // Checked again because this method can be called directly. Such a call also passes by the
  // reachability test and the test for a server already connected.
  if (server.Get() == nullptr) return false;
  const std::string name = DisplayName(*server);
  SharedPtr<QuarlenResponse> response = NewResponse();
  bool connected = false;
  // On the window's thread the exchanges wait behind the wait dialog: a server that accepts the
  // connection but keeps silent leaves the window served instead of frozen for a command
  // time-out per request.
  WindowThreadExchangeWait().Wait(server->GetHostID(), [&] {
    // Connecting, the version and the client list follow in this order, each only when the step
    // before it succeeded. The server counts as connected only after all three.
    connected = BackupFacade::ConnectAndLogin(server, login.name, login.password, response) == 0;
    if (connected) {
      // Each request gets a response of its own. The variable outside the lambda ends up holding
      // the one of the last step tried, so after a failure its status and message explain the step
      // that failed.
      response = NewResponse();
      connected = BackupFacade::GetVersion(server, response) == 0;
    }
    if (connected) {
      response = NewResponse();
      connected = ReadClients(server, response);
    }
    return connected ? 0 : 1;
  });
  if (!connected) {
    // The line names the server and the server's answer, never the login's password.
    GetLogManager().LogError(0, "LoginToBackupServer>> login to %s failed: %s", name.c_str(),
                             response->GetMessage().c_str());
    // A late step can fail with the connection already open, for instance when the login worked
    // but the client list did not arrive. Closing it keeps a server that is not marked connected
    // from holding an open stream.
    if (server->GetConnection() != 0) CloseQuarlenConnection(server->GetConnection());
    if (!automatic) {
      const std::string why = response->GetStatus() == QuarlenResponse::kStatusTimedOut
                                  ? GetLocalizationManager().GetText("IDS_ERR_MSG_QUARLEN_RESPONSE_TIMEOUT")
                                  : response->GetMessage();
      ShowError(GetLocalizationManager().FormatText("IDS_MSG_ERR_BACKUP_SERVER_LOGIN_FAILED", name, why));
    }
    return false;
  }
  // Stored only after success, so a mistyped name or password does not replace the last login that
  // worked.
  server->SetLastLogin(login.name, login.password);
  server->SetPasswordSaved(login.savePassword);
  server->SetState(BackupServer::kStateConnected);
  GetLogManager().LogInfo("LoginToBackupServer>> connected to %s", name.c_str());
  // The result is not used: the login stands even when some storage request fails. If the
  // connection is lost during this read, ReadStorage puts the server back to not connected, yet
  // this method still returns true.
  WindowThreadExchangeWait().Wait(server->GetHostID(), [&] { return ReadStorage(server) ? 0 : 1; });
  if (hooks_.startRefreshes) hooks_.startRefreshes();
  RefreshViews();
  return true;
}

void BackupConsole::ConnectAutomatically() {
  BackupServersStorage& servers = GetBackupServersStorage();
  for (int i = 0; i < servers.GetCount(); ++i) {
    const SharedPtr<BackupServer> server = servers.GetServer(i);
    // A saved password is required because an automatic login does not ask for one. Servers in any
    // state other than not connected are passed over.
    if (server.Get() == nullptr || !server->IsAutoconnect() || !server->IsPasswordSaved() ||
        server->GetState() != BackupServer::kStateNotConnected) {
      continue;
    }
    LoginToBackupServer(server, true);
    // Tests the state and not the login's result, which can be true although the connection was
    // lost while the storage was read. After a server that did not end up connected, those behind
    // it in the list are not tried.
    if (server->GetState() != BackupServer::kStateConnected) return;
  }
}

void BackupConsole::DisconnectBackupServer(const SharedPtr<BackupServer>& server) {
  if (server.Get() == nullptr) return;
  const uint32_t connection = server->GetConnection();
  // Set before the connection is closed: a loss reported because of the closing then finds the
  // server already not connected, and BackupServerLostConnection shows the user no error.
  server->SetState(BackupServer::kStateNotConnected);
  server->ClearClients();
  if (connection != 0) CloseQuarlenConnection(connection);
  RefreshViews();
}

bool BackupConsole::RemoveBackupServer(const SharedPtr<BackupServer>& server) {
  if (server.Get() == nullptr) return false;
  if (!Confirm(GetLocalizationManager().FormatText("IDS_MSG_QUESTION_REMOVE_STORAGE_SERVER",
                                                   DisplayName(*server)))) {
    return false;
  }
  // Disconnecting comes first, while the server is still listed, so that its connection does not
  // stay open after the entry is gone.
  if (server->GetState() == BackupServer::kStateConnected) DisconnectBackupServer(server);
  const bool removed = GetBackupServersStorage().RemoveServer(server->GetHostID());
  // The configuration is saved and the tree changed only when the store really removed the entry.
  // The tree view may be absent; the removal is saved all the same.
  if (removed) {
    controller_.SaveConfiguration();
    if (IConsoleTreeViewController* tree = controller_.GetTreeViewController()) {
      tree->RemoveBackupServer(server->GetHostID());
    }
  }
  RefreshViews();
  return removed;
}

bool BackupConsole::RefreshBackupServer(const SharedPtr<BackupServer>& server) {
  if (server.Get() == nullptr || server->GetState() != BackupServer::kStateConnected) return false;
  const SharedPtr<QuarlenResponse> clients = NewResponse();
  if (!ReadClients(server, clients)) {
    // Only a command that could not be sent counts as a lost connection. After a time-out or a
    // refusal the refresh fails but the server stays marked connected.
    if (IsConnectionGone(*clients)) BackupServerLostConnection(server->GetHostID(), true);
    return false;
  }
  return ReadStorage(server);
}

bool BackupConsole::ReadClients(const SharedPtr<BackupServer>& server,
                                const SharedPtr<QuarlenResponse>& response) {
  // The model adds each answer's clients to those it holds: the list is read whole each time.
  server->ClearClients();
  // A failed request does not bring the old clients back, as they were cleared before asking.
  return BackupFacade::GetClients(server, false, false, response) == 0;
}

bool BackupConsole::ReadStorage(const SharedPtr<BackupServer>& server) {
  using Request = std::function<EQuarlenResponse(const SharedPtr<BackupServer>&, bool,
                                                  const SharedPtr<QuarlenResponse>&)>;
  // The pools and their archives, then the agents' hosts and their machines.
  const Request requests[] = {
      BackupFacade::GetStoragePoolsInfo, BackupFacade::GetArchives, BackupFacade::GetAgentsServers,
      [](const SharedPtr<BackupServer>& s, bool own, const SharedPtr<QuarlenResponse>& r) {
        // This call takes one flag more than the others; the lambda fits it to the common
        // signature so that it can stand in the same table.
        return BackupFacade::GetHyperVVirtualMachines(s, own, true, r);
      },
      BackupFacade::GetESXVirtualMachines};
  bool answered = true;
  for (const Request& request : requests) {
    const SharedPtr<QuarlenResponse> response = NewResponse();
    if (request(server, true, response) == 0) continue;
    // A refusal or time-out only spoils the result, and the remaining requests still run: if the
    // archives time out, the machines are still asked for and the method returns false at the end.
    // A gone connection stops the loop at once, since the later requests could not be sent either.
    answered = false;
    if (IsConnectionGone(*response)) {
      BackupServerLostConnection(server->GetHostID(), true);
      return false;
    }
  }
  return answered;
}

void BackupConsole::RefreshAllBackupServers() {
  BackupServersStorage& servers = GetBackupServersStorage();
  if (!ui::IsUiThread()) {
    // RefreshBackupServer itself passes over empty and unconnected entries. The branch for the
    // window's thread tests them beforehand, so that it opens no wait for a server it will not
    // read.
    for (int i = 0; i < servers.GetCount(); ++i) RefreshBackupServer(servers.GetServer(i));
    OnUiThread([weak = weak_from_this()] {
      if (const std::shared_ptr<BackupConsole> console = weak.lock()) console->RefreshViews();
    });
    return;
  }
  // Each server is read behind the wait dialog: a slow or stopped one leaves the window served,
  // its refreshing indicator drawn, instead of frozen for a command time-out per request.
  controller_.GetBackupActions().RefreshAll([&servers, this] {
    for (int i = 0; i < servers.GetCount(); ++i) {
      const SharedPtr<BackupServer> server = servers.GetServer(i);
      if (server.Get() == nullptr || server->GetState() != BackupServer::kStateConnected) continue;
      WindowThreadExchangeWait().Wait(server->GetHostID(), [&] { return RefreshBackupServer(server) ? 0 : 1; });
    }
  });
}

void BackupConsole::BackupServerLostConnection(const HostID& host, bool show) {
  // Logged before any check, so a report for an empty or no longer listed host leaves a line too.
  GetLogManager().LogError(0, "Lose connection host=%s", host.GetValueText().c_str());
  if (host.IsEmpty()) return;
  const SharedPtr<BackupServer> server = GetBackupServersStorage().FindServer(host);
  if (server.Get() == nullptr) return;
  // Several commands in flight find the same loss: the first report tells the user.
  const bool wasConnected = server->GetState() == BackupServer::kStateConnected;
  server->SetState(BackupServer::kStateNotConnected);
  if (!wasConnected) return;
  // Takes only the weak pointer and the flag along, since from a worker this runs after the method
  // has returned.
  OnUiThread([weak = weak_from_this(), show] {
    const std::shared_ptr<BackupConsole> console = weak.lock();
    if (console == nullptr) return;
    console->RefreshViews();
    // With `show` false the views are still updated, but no message appears and the open windows
    // stay.
    if (!show) return;
    console->ShowError(GetLocalizationManager().GetText("IDS_MSG_ERR_STORAGE_SERVER_LOSE_CONNECTION"));
    GetWindowManager().CloseAllWindows();
  });
}

void BackupConsole::ShowNewEvents() {
  BackupServersStorage& servers = GetBackupServersStorage();
  // Both counters run across all servers, so the limit applies to the whole showing and not to
  // each server. Eight new events give five pop-ups of their own and a sixth that tells of 3 more.
  std::size_t shown = 0;
  std::size_t more = 0;
  for (int i = 0; i < servers.GetCount(); ++i) {
    const SharedPtr<BackupServer> server = servers.GetServer(i);
    if (server.Get() == nullptr) continue;
    const SharedPtr<EventNotificationList> events = server->GetEvents();
    if (events.Get() == nullptr) continue;
    for (const SharedPtr<EventNotification>& event : *events) {
      if (event.Get() == nullptr || event->IsShown()) continue;
      // Marked first: a second 0x8012 arriving while the pop-up opens shows it no more.
      event->SetShown(true);
      // Events over the limit are already marked as shown, so they are only counted now and get no
      // pop-up of their own in a later call.
      if (shown == kMaxEventPopups) {
        ++more;
        continue;
      }
      ++shown;
      controller_.GetNotificationManager().ShowInformationEventPopup(event->GetText(), kEventDisplayMs);
    }
  }
  if (more > 0) {
    controller_.GetNotificationManager().ShowInformationEventPopup(
        GetLocalizationManager().FormatText("IDS_MSG_MORE_BACKUP_EVENTS", std::to_string(more)),
        kEventDisplayMs);
  }
}

bool BackupConsole::InitiateStopJob(const HostID& host, const SharedPtr<JobInfo>& job) {
  const SharedPtr<BackupServer> server = GetBackupServersStorage().FindServer(host);
  if (server.Get() == nullptr || job.Get() == nullptr) return false;
  // Every job type other than backup is asked about as a restore.
  const char* question = job->GetJobType() == JobInfo::kJobTypeBackup
                             ? "IDS_MSG_QUESTION_STOP_BACKUP_JOB"
                             : "IDS_MSG_QUESTION_STOP_RESTORE_JOB";
  if (!Confirm(GetLocalizationManager().FormatText(question, job->GetMachineName()))) return false;
  const SharedPtr<QuarlenResponse> response = NewResponse();
  // Looked up after the question, because the agent may have left the server's list while the user
  // was deciding.
  const SharedPtr<AgentInfo> agent = server->FindAgent(job->GetAgentID());
  if (agent.Get() == nullptr) {
    ShowError(GetLocalizationManager().FormatText("IDS_MSG_ERR_BACKUP_JOB_AGENT_GONE", job->GetMachineName()));
    return false;
  }
  // The exchange can complete and the answer still be a refusal, so both the call's result and the
  // response are tested. ClearStoragePool and RunMachineAction do the same.
  if (BackupFacade::StopJob(server, agent, job, response) != 0 || !response->IsSucceeded()) {
    ReportFailure(server, *response, GetLocalizationManager().GetText("IDS_MSG_ERR_BACKUP_JOB_NOT_STOPPED"));
    return false;
  }
  RefreshViews();
  return true;
}

bool BackupConsole::ClearStoragePool(const SharedPtr<StoragePoolInfo>& pool) {
  if (pool.Get() == nullptr) return false;
  if (!Confirm(GetLocalizationManager().FormatText("IDS_MSG_CLEAR_STORAGE_POOL_VERIFY_TEXT",
                                                   pool->GetName()))) {
    return false;
  }
  // Found before the command is sent, as both outcomes need it. It is empty when no listed server
  // holds the pool any more; ReportFailure and RefreshBackupServer both accept that.
  const SharedPtr<BackupServer> server = ServerOfPool(*pool);
  const SharedPtr<QuarlenResponse> response = NewResponse();
  if (BackupFacade::ClearStoragePool(pool, response) != 0 || !response->IsSucceeded()) {
    ReportFailure(server, *response,
                  GetLocalizationManager().GetText("IDS_MSG_ERR_STORAGE_POOL_NOT_CLEARED"));
    return false;
  }
  // The result is ignored: the pool has been cleared by now, and a failed refresh does not change
  // that.
  RefreshBackupServer(server);
  RefreshViews();
  return true;
}

bool BackupConsole::RunMachineAction(const SharedPtr<BackupServer>& server,
                                     const SharedPtr<VirtualHostInfo>& machine, int action) {
  if (server.Get() == nullptr || machine.Get() == nullptr) return false;
  const std::string actionText = VirtualHostInfo::GetActionText(static_cast<uint32_t>(action));
  // The action arrives as a plain number, so its range is checked before it is cast to the
  // enumeration below. An action without a text is refused as well, because the question and the
  // log lines name it by that text.
  if (action < static_cast<int>(VirtualHostInfo::kActionStart) ||
      action > static_cast<int>(VirtualHostInfo::kActionResume) || actionText.empty()) {
    return false;
  }
  if (!Confirm(GetLocalizationManager().FormatText("IDS_MSG_QUESTION_ACTION_VIRTAL_MACHINE",
                                                   actionText, machine->GetName()))) {
    return false;
  }
  const SharedPtr<QuarlenResponse> response = NewResponse();
  const auto code = static_cast<VirtualHostInfo::VirtualMachineAction>(action);
  if (BackupFacade::ControlMachine(server, machine, code, response) != 0 || !response->IsSucceeded()) {
    GetLogManager().LogError(0, "Machine action=%s...error: %s", actionText.c_str(),
                             response->GetMessage().c_str());
    ReportFailure(server, *response, GetLocalizationManager().FormatText(
                                         "IDS_MSG_ERR_MACHINE_ACTION_FAILED", actionText, machine->GetName()));
    return false;
  }
  GetLogManager().LogInfo("Machine action=%s...success!", actionText.c_str());
  // As after clearing a pool, a failed refresh does not turn the completed action into a failure.
  RefreshBackupServer(server);
  RefreshViews();
  return true;
}

bool BackupConsole::OpenRemoteDesktop(const SharedPtr<BackupServer>& server,
                                      const SharedPtr<VirtualHostInfo>& machine) {
  if (server.Get() == nullptr || machine.Get() == nullptr) return false;
  // The machine's first address; the record keeps several separated by blanks or commas.
  std::string address = machine->GetIPAddress();
  address = address.substr(0, address.find_first_of(" ,;"));
  // The address reaches the client's command line as one argument: a text that is neither a
  // host name nor an IPv4 address (an option, a path, a second argument) never does.
  if (!RemoteInstaller::IsValidHost(address)) {
    ShowError(GetLocalizationManager().FormatText("IDS_MSG_ERR_REMOTE_DESKTOP_ADDRESS", machine->GetName()));
    return false;
  }
  const std::optional<std::string> program = GetInstallationSettings().Get(kRemoteDesktopSetting);
  // A missing setting and an empty one are treated alike, so no start is tried without a program.
  if (!program || program->empty()) {
    ShowError(GetLocalizationManager().GetText("IDS_MSG_ERR_REMOTE_DESKTOP_CLIENT"));
    return false;
  }
  os::ProcessOptions options;
  options.program = *program;
  options.arguments = {"/v:" + address};
  options.new_session = true;
  bool started = false;
  if (hooks_.startProgram) {
    started = hooks_.startProgram(options);
  } else {
    // The process object lives only to the end of this block; whether the start worked is all that
    // is kept.
    std::unique_ptr<os::Process> process;
    started = os::Process::Start(options, &process) == os::kErrorSuccess;
  }
  if (!started) {
    GetLogManager().LogError(0, "OpenRemoteDesktop>> %s did not start", program->c_str());
    ShowError(GetLocalizationManager().GetText("IDS_MSG_ERR_REMOTE_DESKTOP_CLIENT"));
  }
  return started;
}

void BackupConsole::RefreshJobs() {
  BackupServersStorage& servers = GetBackupServersStorage();
  for (int i = 0; i < servers.GetCount(); ++i) {
    const SharedPtr<BackupServer> server = servers.GetServer(i);
    if (server.Get() == nullptr || server->GetState() != BackupServer::kStateConnected) continue;
    for (int a = 0; a < server->GetAgentCount(); ++a) {
      const SharedPtr<AgentInfo> agent = server->GetAgent(a);
      if (agent.Get() == nullptr || !agent->IsOnline()) continue;
      const SharedPtr<QuarlenResponse> response = NewResponse();
      // A time-out or refusal costs only this agent's statistics, and the next agent is asked. A
      // gone connection ends the loop over this server's agents, while the other servers are still
      // read.
      if (BackupFacade::GetClientStatistics(server, agent, response) != 0 &&
          IsConnectionGone(*response)) {
        BackupServerLostConnection(server->GetHostID(), true);
        break;
      }
    }
  }
}

void BackupConsole::ReportFailure(const SharedPtr<BackupServer>& server,
                                  const QuarlenResponse& response, const std::string& what) {
  // A lost connection replaces the operation's own error text with the general one, shown once per
  // loss. Without a server there is nothing to mark as lost; the response's message is empty in
  // that case, so only `what` is shown below.
  if (IsConnectionGone(response) && server.Get() != nullptr) {
    BackupServerLostConnection(server->GetHostID(), true);
    return;
  }
  const std::string why = response.GetStatus() == QuarlenResponse::kStatusTimedOut
                              ? GetLocalizationManager().GetText("IDS_ERR_MSG_QUARLEN_RESPONSE_TIMEOUT")
                              : response.GetMessage();
  // The reason goes on a second line, and is left out when the response gives none, to avoid an
  // empty line.
  ShowError(why.empty() ? what : what + "\n" + why);
}

bool BackupConsole::Confirm(const std::string& question) {
  return controller_.GetNotificationManager().AskYesNo(
             GetLocalizationManager().GetText("IDS_APP_TITLE"), question, nullptr) == kYes;
}

void BackupConsole::ShowError(const std::string& text) {
  controller_.GetNotificationManager().ShowError(GetLocalizationManager().GetText("IDS_APP_TITLE"),
                                                 text, nullptr);
}

void BackupConsole::RefreshViews() {
  controller_.GetBackupActions().RefreshViews(SharedPtr<BackupServer>());
}

std::shared_ptr<BackupConsole> InstallBackupConsole(ConsoleFrontController& controller,
                                                    BackupConsoleHooks hooks) {
  // The shared pointer must own the object before any operation runs: otherwise weak_from_this
  // gives an empty pointer, and work posted to the UI thread would be dropped silently.
  const auto console = std::make_shared<BackupConsole>(controller, std::move(hooks));
  BackupActions& actions = controller.GetBackupActions();
  actions.SetOperations(console);
  // The refreshes hold the console weakly: the actions outlive an installation replaced later.
  const std::weak_ptr<BackupConsole> weak = console;
  actions.SetStorageServersRefresh([weak] {
    // `held` keeps the console alive until the refresh ends, even if another one is installed
    // meanwhile.
    if (const std::shared_ptr<BackupConsole> held = weak.lock()) held->RefreshAllBackupServers();
  });
  actions.SetJobsRefresh([weak] {
    if (const std::shared_ptr<BackupConsole> held = weak.lock()) held->RefreshJobs();
  });
  return console;
}
