#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/controller/backup_operations.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/process.h"

class ConsoleFrontController;
class ESXServer;
class QuarlenResponse;

// The login a user gives for a backup server.
struct BackupLogin {
  std::string name;
  std::string password;
  bool savePassword = false;
};

// What the backup console takes from the program around it, so that each piece can be the
// real one or a test's.
struct BackupConsoleHooks {
  // Asks the user for the server's login; nothing when cancelled. Empty: no login is asked for
  // and only a saved one is used.
  std::function<std::optional<BackupLogin>(const BackupServer& server)> askLogin;
  // Asks the user for an ESX server's login; nothing when cancelled or empty.
  std::function<std::optional<BackupLogin>(const ESXServer& esx)> askEsxLogin;
  // Whether the address answers at all. Empty: every address is taken as reachable.
  std::function<bool(std::string_view address)> reachable;
  // Starts the background refreshes once a server is connected (the storage refresh task and
  // the job manager). May be empty.
  std::function<void()> startRefreshes;
  // Starts a program (the remote desktop client). Empty: os::Process::Start.
  std::function<bool(const os::ProcessOptions& options)> startProgram;
};

// The backup product's console operations (BackupOperations) over the blocking facade and the
// console's store of backup servers. The installed object is shared by the UI thread and the
// refresh workers; it keeps nothing but the hooks, which never change after construction. Made
// only through std::make_shared (InstallBackupConsole): work a worker hands to the UI thread
// holds it weakly and is dropped when the console has gone meanwhile.
class BackupConsole : public BackupOperations, public std::enable_shared_from_this<BackupConsole> {
 public:
  // The installation setting that names the remote desktop client's program.
  static constexpr const char* kRemoteDesktopSetting = "RemoteDesktopProgram";
  // How long an event stays on screen.
  static constexpr int kEventDisplayMs = 10000;
  // At most this many events of one showing get pop-ups of their own; one more tells how many
  // others there were (a server may push hundreds at once).
  static constexpr std::size_t kMaxEventPopups = 5;

  BackupConsole(ConsoleFrontController& controller, BackupConsoleHooks hooks);

  bool LoginToBackupServer(const SharedPtr<BackupServer>& server, bool automatic) override;
  void ConnectAutomatically() override;
  void DisconnectBackupServer(const SharedPtr<BackupServer>& server) override;
  bool RemoveBackupServer(const SharedPtr<BackupServer>& server) override;
  bool RefreshBackupServer(const SharedPtr<BackupServer>& server) override;
  void RefreshAllBackupServers() override;
  void BackupServerLostConnection(const HostID& host, bool show) override;
  void ShowNewEvents() override;
  bool InitiateStopJob(const HostID& host, const SharedPtr<JobInfo>& job) override;
  bool ClearStoragePool(const SharedPtr<StoragePoolInfo>& pool) override;
  bool RunMachineAction(const SharedPtr<BackupServer>& server,
                        const SharedPtr<VirtualHostInfo>& machine, int action) override;
  bool OpenRemoteDesktop(const SharedPtr<BackupServer>& server,
                         const SharedPtr<VirtualHostInfo>& machine) override;

  bool CloneMachine(const SharedPtr<BackupServer>& server,
                    const SharedPtr<VirtualHostInfo>& machine) override;
  bool RemoveMachine(const SharedPtr<BackupServer>& server,
                     const SharedPtr<VirtualHostInfo>& machine) override;
  bool RunArchiveAction(const SharedPtr<Archive>& archive, const SharedPtr<BackupServer>& server,
                        int mode) override;
  bool RemoveArchive(const SharedPtr<Archive>& archive, const SharedPtr<BackupServer>& server) override;
  std::string GetAgentLog(const SharedPtr<BackupServer>& server, uint32_t agentId,
                          const std::string& path) override;
  bool AttachESXToStorageServer(const SharedPtr<BackupServer>& server,
                                const SharedPtr<ESXServer>& esx) override;
  bool RemoveESXServer(const SharedPtr<ESXServer>& esx) override;

  bool LoginToESXServer(const SharedPtr<ESXServer>& esx) override;
  bool UpdateBackupServerLocation(const HostID& oldHost, const HostID& newHost) override;
  bool EditBackupServerAuthentication(const SharedPtr<BackupServer>& server) override;
  bool RefreshBackupServerEventRules(const HostID& host) override;
  bool SetBackupServerEventRule(const HostID& host, const SharedPtr<ServerEventRuleFilter>& filter,
                                const SharedPtr<ServerEventRuleAction>& action) override;

  // The template of the larger empty page dialog that the described pages of the backup
  // product's wizards are made from.
  static constexpr int kWizardPageTemplate = 31885;
  void RunBackupWizard(const SharedPtr<BackupServer>& server,
                       const SharedPtr<VirtualHostInfo>& machine) override;
  void RunRestoreWizard(const SharedPtr<BackupServer>& server,
                        const SharedPtr<VirtualHostInfo>& machine) override;
  void RunConfigureStoragePoolWizard(const SharedPtr<BackupServer>& server,
                                     const SharedPtr<StoragePoolInfo>& pool) override;
  void RunAddDDTargetWizard(const SharedPtr<BackupServer>& server,
                            const SharedPtr<StoragePoolInfo>& pool) override;
  void RunAddESXServerWizard(const SharedPtr<BackupServer>& server) override;
  void RunAddHyperVWizard() override;
  void RunInstallBackupServerWizard() override;

  // Connects and logs in to the server with `login`, then reads it and starts the refreshes as
  // LoginToBackupServer does; `automatic` only logs a failure.
  bool LoginWith(const SharedPtr<BackupServer>& server, const BackupLogin& login, bool automatic);
  bool RunWizardOperation(IWizardExecutionContext* context, const std::string& name,
                          const std::string& value, std::string& details,
                          bool& reported) override;

  // The job refresh's work (a worker): every connected server's agents' job lists.
  void RefreshJobs();

 private:
  static SharedPtr<QuarlenResponse> NewResponse();
  // The server a backup or restore wizard runs for, its pool configured; empty when it is not
  // to run.
  SharedPtr<BackupServer> WizardServer(const SharedPtr<BackupServer>& server);
  // True when the backup product's console plug-in, whose pages the backup wizards show, is
  // loaded; otherwise says that the wizard titled by `titleKey` cannot run without it.
  bool HasBackupPlugin(const char* titleKey);
  // Adds the backup server an installation made (unless the console knows it), shows it and
  // logs in to it.
  void AddInstalledBackupServer(const HostID& installed);
  // Has the pool's backup server mount the target of the storage server `storage`; a refusal
  // is shown.
  void MountTarget(const SharedPtr<BackupServer>& server, const SharedPtr<StoragePoolInfo>& pool,
                   const HostID& storage, const std::string& target);
  // Reads the server's client list (pools and agents) anew.
  bool ReadClients(const SharedPtr<BackupServer>& server, const SharedPtr<QuarlenResponse>& response);
  // Reads the pools' records and archives, the agents' hosts and their machines; true when all
  // were answered.
  bool ReadStorage(const SharedPtr<BackupServer>& server);
  // After a command of the server failed: a command not sent means the server is gone; any
  // other failure shows `what` and the response's message. UI thread.
  void ReportFailure(const SharedPtr<BackupServer>& server, const QuarlenResponse& response,
                     const std::string& what);
  // True when the user answered yes to the translated question.
  bool Confirm(const std::string& question);
  void ShowError(const std::string& text);
  void RefreshViews();

  ConsoleFrontController& controller_;
  const BackupConsoleHooks hooks_;
};

// Installs a BackupConsole as the controller's backup operations and its refreshes (the
// storage refresh and the job refresh) into the controller's backup actions; returns it.
std::shared_ptr<BackupConsole> InstallBackupConsole(ConsoleFrontController& controller,
                                                    BackupConsoleHooks hooks);
