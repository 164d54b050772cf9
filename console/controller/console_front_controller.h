#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"
#include "foundation/sync/critical_section.h"

class ACLRules;
class BackupActions;
class CLVResponse;
class Connection;
class Device;
class IParameters;
class Target;
class VSAServer;
struct HostLoginData;
struct NetworkInterfaceAddress;
class ConsoleNotificationContext;
class ConsoleNotificationResult;
class ConsolePage;
class HostID;

// The console's front controller: the one object through which the console's parts reach the
// servers and each other. The application object owns it for the whole run; each console
// plug-in receives it at initialisation. It guards exclusive access (a user operation against
// a background refresh), reacts to lost connections, refreshes the servers the console shows,
// and asks servers for their device names and performance counters.
//
// Any thread may call it; what must happen on the UI thread (reactions to a lost connection)
// is carried there. The shell installs what the main window does (the server refresh, the
// reaction to a lost connection, the current page) through the Set functions; without them the
// controller's calls have no effect on any window.
class ConsoleFrontController {
 public:
  // What the main window updates after a server lost its main connection: (server, offer
  // reconnect, channel).
  using ConnectionLostHandler = std::function<void(const HostID&, bool, unsigned)>;
  // The login anew that the lost-connection error's Reconnect button runs.
  using Reconnect = std::function<void(const HostID&)>;
  using HostsRefresh = std::function<void()>;

  ConsoleFrontController();
  ConsoleFrontController(const ConsoleFrontController&) = delete;
  ConsoleFrontController& operator=(const ConsoleFrontController&) = delete;
  virtual ~ConsoleFrontController();

  // Sets the exclusive-access flag and returns true, or returns false when it was already set.
  bool TryLockExclusiveAccess();
  // Clears the exclusive-access flag.
  void UnlockExclusiveAccess();
  bool IsExclusiveAccessLocked() const;

  // The console's one reaction to a control connection that failed (a facade result of 1),
  // from any thread: the work runs on the UI thread, and a worker waits until it has run,
  // the user's answer included (a modal dialog's loop serves it). A server without its main
  // connection has been handled already and gets nothing. A numbered channel (1000 the
  // appliance's) only loses that channel. The main connection's loss marks the server
  // disconnected, has the main window update the server (the handler), closes the console's
  // registered windows and tells the user: with `offerReconnect` the error with a Reconnect
  // button (none while a wizard is open), else a pop-up that closes after 4 s.
  void OnHostLoseConnection(const HostID& server, bool offerReconnect, unsigned channel);

  // Updates and refreshes every server the console shows. Exceptions of the refresh reach the
  // caller.
  void RefreshAllHosts();

  // The backup product's console actions; valid as long as the controller.
  BackupActions& GetBackupActions();

  // A copy of the page the main window shows; empty without a main window.
  SharedPtr<ConsolePage> GetCurrentPage() const;
  void SetCurrentPage(const SharedPtr<ConsolePage>& page);

  // The highest number that follows `baseName` at the start of a device name on `server`
  // (asked with "GetListDevice" on `channel`; the rest after the base name read as a number,
  // 0 when it is none). 0 when no name begins with the base name or the command fails.
  unsigned GetMaxDeviceNameNumber(const HostID& server, const std::string& baseName,
                                  unsigned channel);

  // Server queries: they ask a server and hand the answer back without changing the model,
  // and none reports a lost connection (a failure is an empty list, false or an error text).
  // A channel of 0 is the server's main connection.
  //
  // The devices (or targets) of the server's list; with a filter only the first whose name is
  // the filter (a device's exactly, a target's ignoring case).
  std::vector<SharedPtr<Device>> GetDevices(const HostID& server, unsigned channel,
                                            const std::string& deviceName);
  std::vector<SharedPtr<Target>> GetTargets(const HostID& server, unsigned channel,
                                            const std::string& targetName);
  // The devices, asked on a temporary channel logged in with `login` (null: the main
  // connection); `devices` stays empty when the login fails.
  void GetDevicesWithLogin(const HostID& server, const HostLoginData* login,
                           std::vector<SharedPtr<Device>>& devices);
  // The server's interfaces with their masks, keyed by address (a later entry replaces an
  // earlier one). False only when the login on the temporary channel fails.
  bool GetHostNetworkInterfaces(const HostID& server, const HostLoginData* login,
                                std::map<std::string, NetworkInterfaceAddress>& interfaces);
  // Whether the server takes the login on a channel of its own: `failure` 0 when it does, 1
  // when no connection was made, 2 when the login was refused.
  bool TestHostConnection(const HostID& server, const HostLoginData& login, int& failure);
  // The names of devices of `typeName` for a wizard: with "RunWizardStandalone" every named
  // device with a known type and a target of the server "hostName":"port"; otherwise the
  // cached devices of that type of the server "CurrentHostIP":"CurrentHostPort".
  void GetDeviceNamesOfType(const std::string& typeName, const IParameters& parameters,
                            std::vector<std::string>& names);
  // Sends one command text on the server's main connection (`serverText` its display text).
  // False with `error` set to the reply's description, or the lost-connection text when the
  // exchange failed. The third and fourth arguments are not read.
  bool SendCommandToHost(const std::string& serverText, const std::string& command,
                         const std::string& argument1, const std::string& argument2,
                         std::string& error);
  // Loads the server's access rules into `rules` when the reply succeeded.
  void LoadACL(const HostID& server, ACLRules& rules, unsigned channel);
  // Asks for the performance counters and drops the reply.
  void QueryPerformanceCounters(const HostID& server);

  // Server refresh: each operation fetches one part of a server's state on its main
  // connection and hands the replies to its connection in the store (its network interfaces,
  // its appliance model). A transport failure reports the lost connection once
  // (OnHostLoseConnection, channel 0) and gives false at once, storing nothing it fetched;
  // otherwise the result is true, except where noted.
  bool RefreshTargetsAndDevices(const HostID& server);  // rescans once after a pending rescan
  bool RefreshPermissions(const HostID& server);
  bool RefreshTargetStatistic(const HostID& server, const Target& target);
  bool RefreshNumaInfo(const HostID& server);     // false also without a connection
  bool RefreshExpFeatures(const HostID& server);  // false also without a connection
  bool RefreshISNSServers(const HostID& server);
  bool RefreshAdvancedOptions(const HostID& server);
  // The control login, password, mode and CHAP names and secrets, each reply at its place
  // (an empty entry for one that is not OK).
  bool RefreshControlAuthentication(const HostID& server);
  bool RefreshControlInterface(const HostID& server);
  // The following send nothing to a server without a connection.
  bool RefreshACL(const HostID& server);  // false without a connection
  bool RefreshNetworkInterfaces(const HostID& server);
  bool RefreshPorts(const HostID& server);  // false without a connection
  bool RefreshDefaultListenPort(const HostID& server);
  // True only when stored: false without a connection, events not loaded, or a refused reply.
  bool RefreshEventActions(const HostID& server);
  bool RefreshLogFiles(const HostID& server);
  // Only for a server with an appliance model.
  bool RefreshApplianceLogs(const HostID& server);
  bool RefreshApplianceDisksInfo(const HostID& server);
  bool RefreshApplianceDisks(const HostID& server);
  bool RefreshApplianceInterfaces(const HostID& server);
  // Sets the server's default storage pool path; option 26 takes the reply when it succeeded.
  void SetDefaultStoragePoolPath(Connection& connection, const std::string& path);
  // Set by the device creations that need it: the next RefreshTargetsAndDevices rescans.
  void SetPendingDeviceRescan() { pendingDeviceRescan_ = true; }

  // Warns once, with the notification manager, when the server's major and minor version
  // differ from the console's; it changes nothing.
  void CheckConsoleVersion(const Connection& connection);

  // Sends "getPerformanceCounters" to `server` and keeps the reply to itself; `output` is left
  // as it is. Returns the facade's result (0 when a reply was parsed).
  int GetPerformanceCounters(const HostID& server, std::string& output);

  // Forwards a change of the console's language to the plug-ins.
  void SetLanguage(const std::string& language);
  // Hands a console notification to the plug-ins; false when one of them stopped it.
  bool NotifyPlugins(int eventCode, ConsoleNotificationContext* context, void* argument,
                     ConsoleNotificationResult* result);

  void SetConnectionLostHandler(ConnectionLostHandler handler);
  void SetHostsRefresh(HostsRefresh refresh);
  void SetReconnect(Reconnect reconnect);

 private:
  // Whether a facade result means a reply came: a transport failure reports the lost
  // connection of `server` (channel 0, reconnect offered) and gives false.
  bool Delivered(const HostID& server, int result);
  // The loss on the UI thread.
  void HandleLostConnection(const HostID& server, bool offerReconnect, unsigned channel);
  // One list of the appliance model, loaded when OK; nothing for a server without the model.
  bool RefreshAppliance(const HostID& server, int (*get)(const HostID&, CLVResponse*),
                        void (VSAServer::*load)(const std::string&));

  mutable CriticalSection lock_;
  bool exclusiveAccess_ = false;                  // guarded by lock_
  SharedPtr<ConsolePage> currentPage_;            // guarded by lock_
  ConnectionLostHandler connectionLostHandler_;   // guarded by lock_
  HostsRefresh hostsRefresh_;                     // guarded by lock_
  Reconnect reconnect_;                           // guarded by lock_
  std::unique_ptr<BackupActions> backupActions_;
  std::atomic<bool> pendingDeviceRescan_{false};
};

// The front controller of the running console: the one that the application object holds,
// installed by it for its lifetime (null before and after). Parts that are not handed the
// controller (generated device names, background tasks) reach it here. Any thread.
ConsoleFrontController* GetFrontController();
void SetFrontController(ConsoleFrontController* controller);
