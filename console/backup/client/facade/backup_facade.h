#pragma once

#include <cstdint>
#include <string>

#include "console/backup/model/virtual_host_info.h"
#include "foundation/delegates/quarlen_response.h"
#include "foundation/memory/shared_ptr.h"

class AgentInfo;
class BackupServer;
class BreviskLogReceiver;
class ESXServer;
class JobInfo;
class QuarlenResponse;
class ServerEventRuleAction;
class ServerEventRuleFilter;
class StoragePoolInfo;
struct _JOBPARAMS;
struct _ROOTINFO;
struct AttachTargetRequest;

// Each request to a backup server as one blocking call: the method builds the payload, sends a
// command through the transport binding (SendQuarlenCommand), waits on the command's completion
// event for the console's command time-out (OptionsApplication::GetCommandTimeout, read at each
// wait, on the current clock) and leaves the outcome in the caller's response: delivery status
// 0 answered, 1 answered and not successful (ConnectAndLogin), 2 timed out, 3 not sent; the
// result and message are the receiver's (the model object that parses the answer). Every
// method returns kQuarlenResponseOk (0) or kQuarlenResponseFailed (1).
//
// Static methods only; they run on worker threads (each may block for the whole time-out, per
// item in the per-item methods) and may run concurrently for one server, each with its own
// commands. A text that does not fit its field whole (logins, passwords, names, addresses) is
// refused unsent: status 3, result 1 and a message that names the field; nothing is cut. A
// method that gets an empty server or pool fails the same way.
class BackupFacade {
 public:
  enum TestConnectivityStatus : int32_t {
    kConnected = 0,
    kNotFound = 1,
    kAccessDenied = 2,
    kLogonFailed = 3,
  };

  virtual ~BackupFacade() = default;

  // Connection and keep-alive.
  // Connects the transport to the server's address (blanks removed) and port, the library's
  // default port when the server has none; fails unless the server took the connection with result 0 and a connection handle.
  static EQuarlenResponse Connect(const SharedPtr<BackupServer>& server,
                                  const SharedPtr<QuarlenResponse>& response);
  static EQuarlenResponse Ping(const SharedPtr<BackupServer>& server, bool notifyOnRemoval,
                               const SharedPtr<QuarlenResponse>& response);
  static EQuarlenResponse UnregisterESXServer(const SharedPtr<BackupServer>& server,
                                              const SharedPtr<ESXServer>& esxServer,
                                              const SharedPtr<QuarlenResponse>& response);
  // Send nothing: result 0, status 0.
  static EQuarlenResponse GetStoragePools(const SharedPtr<BackupServer>& server, bool flag,
                                          const SharedPtr<QuarlenResponse>& response);
  static EQuarlenResponse ConfirmClientsList(const SharedPtr<BackupServer>& server, int value,
                                             const SharedPtr<QuarlenResponse>& response);

  // Per-item methods: one command per item, one after the other. With `privateResponse` each
  // command has a response of its own and each item is judged by its own answer; otherwise the
  // commands share the caller's response.
  static EQuarlenResponse GetStoragePoolsInfo(const SharedPtr<BackupServer>& server,
                                              bool privateResponse,
                                              const SharedPtr<QuarlenResponse>& response);
  static EQuarlenResponse GetArchives(const SharedPtr<BackupServer>& server, bool privateResponse,
                                      const SharedPtr<QuarlenResponse>& response);
  static EQuarlenResponse GetAgentsServers(const SharedPtr<BackupServer>& server,
                                           bool privateResponse,
                                           const SharedPtr<QuarlenResponse>& response);
  static EQuarlenResponse GetHypervisorsInfo(const SharedPtr<BackupServer>& server,
                                             bool privateResponse,
                                             const SharedPtr<QuarlenResponse>& response);
  static EQuarlenResponse GetHyperVVirtualMachines(const SharedPtr<BackupServer>& server,
                                                   bool privateResponse, bool extended,
                                                   const SharedPtr<QuarlenResponse>& response);
  static EQuarlenResponse EnumerateESXServersOnAgents(const SharedPtr<BackupServer>& server,
                                                      bool privateResponse,
                                                      const SharedPtr<QuarlenResponse>& response);
  // Every ESX server at once: all commands are sent, then waited for together.
  static EQuarlenResponse GetESXVirtualMachines(const SharedPtr<BackupServer>& server,
                                                bool privateResponse,
                                                const SharedPtr<QuarlenResponse>& response);

  // ESX hosts. Connect and register go through the server's first online agent; without one
  // nothing is sent and the response carries "Failed to add ESX server", result 1, status 0.
  // Connect: status 1 when answered with a failure.
  static EQuarlenResponse ConnectESXServer(const SharedPtr<BackupServer>& server,
                                           const SharedPtr<ESXServer>& esx,
                                           const std::string& login, const std::string& password,
                                           const SharedPtr<QuarlenResponse>& response);
  // Sends the host's stored login and password; fails before reading them without any agent.
  static EQuarlenResponse RegisterESXServer(const SharedPtr<BackupServer>& server,
                                            const SharedPtr<ESXServer>& esx,
                                            const SharedPtr<QuarlenResponse>& response);
  // Through the host's own agent. With `noWait` the command has a response of its own and the
  // method returns once it is sent; otherwise an answer with an error text or a result other
  // than 0 fails.
  static EQuarlenResponse EnumerateESXServer(const SharedPtr<BackupServer>& server,
                                             const SharedPtr<ESXServer>& esx, bool noWait,
                                             bool notifyOnRemoval,
                                             const SharedPtr<QuarlenResponse>& response);
  // Every ESX server of every agent that is not connected, in agent order; only the list's last
  // entry carries `notifyOnLast`. A host whose answer reports a failure becomes not connected.
  // Stops at the first command not sent; time-outs and failed answers go on to the next host.
  static EQuarlenResponse EnumerateESXServers(const SharedPtr<BackupServer>& server, bool noWait,
                                              bool notifyOnLast,
                                              const SharedPtr<QuarlenResponse>& response);

  // The server's own login and settings.
  // Connects to the server's "address:port", then logs in; the login's answer (the server's
  // ids) ends the second wait. Status 1 when the login was answered with a failure.
  static EQuarlenResponse ConnectAndLogin(const SharedPtr<BackupServer>& server,
                                          const std::string& login, const std::string& password,
                                          const SharedPtr<QuarlenResponse>& response);
  static EQuarlenResponse SetLogin(const SharedPtr<BackupServer>& server, const std::string& login,
                                   const std::string& password,
                                   const SharedPtr<QuarlenResponse>& response);
  static EQuarlenResponse GetVersion(const SharedPtr<BackupServer>& server,
                                     const SharedPtr<QuarlenResponse>& response);
  static EQuarlenResponse GetClients(const SharedPtr<BackupServer>& server, bool ignored,
                                     bool privateResponse,
                                     const SharedPtr<QuarlenResponse>& response);
  static EQuarlenResponse GetMailNotificationRule(const SharedPtr<BackupServer>& server,
                                                  bool ignored, bool notifyOnRemoval,
                                                  const SharedPtr<QuarlenResponse>& response);
  // The SMTP host, sender, recipient and port of the action's plug-in ("smtpHost", "mailFrom",
  // "recepient", "smtpPort", 25 when empty); `filter` is not read.
  static EQuarlenResponse SetMailNotificationRule(const SharedPtr<BackupServer>& server,
                                                  const SharedPtr<ServerEventRuleFilter>& filter,
                                                  const SharedPtr<ServerEventRuleAction>& action,
                                                  const SharedPtr<QuarlenResponse>& response);

  // Storage pools and the objects stored in them.
  static EQuarlenResponse CreateStoragePool(const SharedPtr<StoragePoolInfo>& pool,
                                            const _ROOTINFO& record,
                                            const SharedPtr<QuarlenResponse>& response);
  static EQuarlenResponse ClearStoragePool(const SharedPtr<StoragePoolInfo>& pool,
                                           const SharedPtr<QuarlenResponse>& response);
  static EQuarlenResponse GetStoragePoolVolumes(const SharedPtr<BackupServer>& server,
                                                const SharedPtr<StoragePoolInfo>& pool,
                                                const SharedPtr<QuarlenResponse>& response);
  // `path` travels as UTF-16 with its NUL; a path that is no valid UTF-8 is refused unsent.
  static EQuarlenResponse DeleteObject(const SharedPtr<BackupServer>& server, uint32_t targetId,
                                       const std::string& path,
                                       const SharedPtr<QuarlenResponse>& response);
  static EQuarlenResponse AttachTarget(const SharedPtr<StoragePoolInfo>& pool,
                                       const AttachTargetRequest& request,
                                       const SharedPtr<QuarlenResponse>& response);

  // One agent: the receiver named leaves the result and message; each returns 0 after any
  // answer (status 0), 1 when not sent (3) or timed out (2).
  // The agent's job list (the agent's receiver replaces it).
  static EQuarlenResponse GetClientStatistics(const SharedPtr<BackupServer>& server,
                                              const SharedPtr<AgentInfo>& agent,
                                              const SharedPtr<QuarlenResponse>& response);
  // Sends the job's id, four bytes.
  static EQuarlenResponse StopJob(const SharedPtr<BackupServer>& server,
                                  const SharedPtr<AgentInfo>& agent, const SharedPtr<JobInfo>& job,
                                  const SharedPtr<QuarlenResponse>& response);
  // Sends the record (job_parameters.h) to the agent `agentId`; the server is the receiver.
  static EQuarlenResponse StartJob(const SharedPtr<BackupServer>& server, const _JOBPARAMS& job,
                                   uint32_t agentId, const SharedPtr<QuarlenResponse>& response);
  // The clone job of the machine's host type, to the machine's agent.
  static EQuarlenResponse CloneMachine(const SharedPtr<BackupServer>& server,
                                       const SharedPtr<VirtualHostInfo>& machine,
                                       bool startAfterClone,
                                       const SharedPtr<QuarlenResponse>& response);
  // The action on the machine; an ESX machine's host address goes with it.
  static EQuarlenResponse ControlMachine(const SharedPtr<BackupServer>& server,
                                         const SharedPtr<VirtualHostInfo>& machine,
                                         VirtualHostInfo::VirtualMachineAction action,
                                         const SharedPtr<QuarlenResponse>& response);
  // The agent's log reaches `receiver`.
  static EQuarlenResponse GetClientLogs(const SharedPtr<BackupServer>& server, uint32_t clientId,
                                        const SharedPtr<BreviskLogReceiver>& receiver,
                                        const SharedPtr<QuarlenResponse>& response);

  // Whether the credentials open the host's administrative share (remote_installer.h); the
  // status says why not. Returns 0 when they do.
  static EQuarlenResponse TestConnectivity(const std::string& host, const std::string& user,
                                           const std::string& password, const std::string& domain,
                                           TestConnectivityStatus& status);
};
