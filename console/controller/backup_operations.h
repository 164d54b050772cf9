#pragma once

#include <cstdint>
#include <string>

#include "foundation/memory/shared_ptr.h"

class Archive;
class BackupServer;
class ESXServer;
class HostID;
class IWizardExecutionContext;
class JobInfo;
class ServerEventRuleAction;
class ServerEventRuleFilter;
class StoragePoolInfo;
class VirtualHostInfo;

// The backup product's console operations on its servers, installed into BackupActions by the
// backup console at start-up. This base does nothing and reports nothing done, which is what
// the console does while no backup console is installed. Each operation shows its own
// questions and failure messages; UI thread unless said otherwise.
class BackupOperations {
 public:
  virtual ~BackupOperations() = default;

  // Logs in to a server that is not connected: the reachability test, the connection with the
  // saved login (automatic) or the one the user types, the server's version and clients, then
  // the background refreshes. True when the server is connected. Without `automatic` a failure
  // is shown; with it, only logged.
  virtual bool LoginToBackupServer(const SharedPtr<BackupServer>&, bool /*automatic*/) {
    return false;
  }
  // Logs in, in turn, to every server marked for it whose password is saved; stops at the first
  // that stays unconnected or is not ready.
  virtual void ConnectAutomatically() {}
  // Marks the server not connected and closes its connection; the views follow.
  virtual void DisconnectBackupServer(const SharedPtr<BackupServer>&) {}
  // After the user's yes, takes the server out of the console. True when removed.
  virtual bool RemoveBackupServer(const SharedPtr<BackupServer>&) { return false; }
  // Re-reads one connected server's clients, pools and archives (any thread). True when every
  // request was answered.
  virtual bool RefreshBackupServer(const SharedPtr<BackupServer>&) { return false; }
  // RefreshBackupServer for every connected server, behind the refreshing indicator.
  virtual void RefreshAllBackupServers() {}
  // The reaction to a lost server, from any thread: the log line, the server marked not
  // connected and, with `show`, the message and every registered console window closed.
  virtual void BackupServerLostConnection(const HostID&, bool /*show*/) {}
  // Shows each server's new events as notifications, each once (the main frame's 0x8012).
  virtual void ShowNewEvents() {}

  // After the user's yes, stops the job on the server of `host`. True when the server took it.
  virtual bool InitiateStopJob(const HostID&, const SharedPtr<JobInfo>&) { return false; }
  // After the user's yes, clears every archive of the pool. True when cleared.
  virtual bool ClearStoragePool(const SharedPtr<StoragePoolInfo>&) { return false; }
  // After the user's yes, deletes the archive from its pool. True when deleted.
  virtual bool RemoveArchive(const SharedPtr<Archive>&, const SharedPtr<BackupServer>&) {
    return false;
  }
  // After the user's yes, runs the action (1 start, 2 stop, 3 shut down, 4 reset, 5 pause,
  // 6 suspend, 7 resume) on the machine. True when the server took it.
  virtual bool RunMachineAction(const SharedPtr<BackupServer>&, const SharedPtr<VirtualHostInfo>&,
                                int /*action*/) {
    return false;
  }
  // After the user's yes, clones the machine beside itself. True when the server took it.
  virtual bool CloneMachine(const SharedPtr<BackupServer>&, const SharedPtr<VirtualHostInfo>&) {
    return false;
  }
  // After the user's yes, removes the machine from its host. True when removed.
  virtual bool RemoveMachine(const SharedPtr<BackupServer>&, const SharedPtr<VirtualHostInfo>&) {
    return false;
  }
  // After the user's yes, tests (mode 0), restores (1), restores into a sandbox (2) or runs the
  // machine from (3) the archive. True when the server took the job.
  virtual bool RunArchiveAction(const SharedPtr<Archive>&, const SharedPtr<BackupServer>&,
                                int /*mode*/) {
    return false;
  }
  // Downloads the agent's log into `path` (empty: "tmp.log" in the console's log folder) and
  // returns the file's path; empty, after the error was shown, on failure.
  virtual std::string GetAgentLog(const SharedPtr<BackupServer>&, uint32_t /*agentId*/,
                                  const std::string& /*path*/) {
    return {};
  }
  // Registers the ESX server (its address and stored login) with the backup server's first
  // online agent. True when the backup server accepted it.
  virtual bool AttachESXToStorageServer(const SharedPtr<BackupServer>&, const SharedPtr<ESXServer>&) {
    return false;
  }
  // After the user's yes, takes the ESX server off its backup server. True when removed.
  virtual bool RemoveESXServer(const SharedPtr<ESXServer>&) { return false; }

  // Logs in to the ESX server with the login the user types (its backup server first, when
  // that is not connected) and reads its machines. True when connected.
  virtual bool LoginToESXServer(const SharedPtr<ESXServer>&) { return false; }
  // The server of `oldHost` takes the identity `newHost` (refused when the console holds a
  // server of that identity already); the views follow. True when changed.
  virtual bool UpdateBackupServerLocation(const HostID&, const HostID&) { return false; }
  // Asks for the server's new login and sets it on the server. True when changed.
  virtual bool EditBackupServerAuthentication(const SharedPtr<BackupServer>&) { return false; }
  // Reads the server's event rule again into the model (any thread). True when answered.
  virtual bool RefreshBackupServerEventRules(const HostID&) { return false; }
  // Sends the rule's action to the server; failures are shown. True when the server took it.
  virtual bool SetBackupServerEventRule(const HostID&, const SharedPtr<ServerEventRuleFilter>&,
                                        const SharedPtr<ServerEventRuleAction>&) {
    return false;
  }

  // The backup product's wizards, each shown modally and returning once closed. The backup and
  // restore wizards run for one server (an empty one: the console's first connected server),
  // the machine may be empty; a server without an active storage pool is first offered its
  // configuration. The others answer that they are not available in this console.
  virtual void RunBackupWizard(const SharedPtr<BackupServer>&, const SharedPtr<VirtualHostInfo>&) {}
  virtual void RunRestoreWizard(const SharedPtr<BackupServer>&, const SharedPtr<VirtualHostInfo>&) {}
  virtual void RunConfigureStoragePoolWizard(const SharedPtr<BackupServer>&,
                                             const SharedPtr<StoragePoolInfo>&) {}
  virtual void RunAddDDTargetWizard(const SharedPtr<BackupServer>&, const SharedPtr<StoragePoolInfo>&) {}
  virtual void RunAddESXServerWizard(const SharedPtr<BackupServer>&) {}
  virtual void RunAddHyperVWizard() {}
  virtual void RunInstallBackupServerWizard() {}

  // Runs the backup wizards' operation `name` with `value` and the wizard's parameters
  // (RunWizardCallback); true when it succeeded. `details` may tell why not; `reported` is set
  // when the operation has shown its own message.
  virtual bool RunWizardOperation(IWizardExecutionContext*, const std::string& name,
                                  const std::string& /*value*/, std::string& details,
                                  bool& /*reported*/) {
    details = "The backup product is not installed, so the wizard operation \"";
    details.append(name).append("\" cannot run.");
    return false;
  }
  // Starts the remote desktop client for the machine's first address. True when started.
  virtual bool OpenRemoteDesktop(const SharedPtr<BackupServer>&,
                                 const SharedPtr<VirtualHostInfo>&) {
    return false;
  }
};
