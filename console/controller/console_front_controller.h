#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/controller/iconsole.h"
#include "console/model/connections_storage.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/sync/critical_section.h"
#include "foundation/values/host_id/host_id.h"

class ACLRule;
class ACLRules;
class BackgroundRefresh;
class BackupActions;
class CLVResponse;
class CMainFrame;
class Cluster;
class Connection;
class Device;
class Group;
class Permission;
class IClusterWizards;
class IDeviceWizards;
class IGroupDialogs;
class ICommandWizards;
class IConsoleCommandExecutionContext;
class IConnectDialogs;
class IHostTasksRegistration;
class IServerImageBrowser;
class IConsoleNotificationView;
class IConsoleSnapInsViewController;
class IConsoleTreeViewController;
class IServerEventsHost;
class IParameters;
class IServerOptionsProvider;
class LVLog;
class ServerLogsReceiver;
class SnapShotsTree;
class WWTIPAddress;
class ZIZPortNumber;
namespace Delegates {
class DelegateBase;
}
class SnapinItem;
class Target;
class VSAServer;
class WaitDialogShort;
namespace ui {
class Image;
}
struct HostLoginData;
struct WizardAddDeviceSettings;
struct NetworkInterfaceAddress;
class ConsoleNotificationContext;
class ConsoleNotificationResult;
class ConsolePage;
class LumivaneProductDescriptor;
class ServerAuthentication;
class ServerEventRuleAction;
class ServerEventRuleFilter;

// The console's front controller: the one object through which the console's parts reach the
// servers and each other. The application object owns it for the whole run; each console
// plug-in receives it at initialisation. It guards exclusive access (a user operation against
// a background refresh), reacts to lost connections, refreshes the servers the console shows,
// and asks servers for their device names and performance counters.
//
// Any thread may call it; what must happen on the UI thread (reactions to a lost connection)
// is carried there. The shell gives it the main window (SetMainFrame) once that exists; until
// then the controller does no view work.
class ConsoleFrontController : public IConsole, public IConnectionStateListener {
 public:
  // The login anew that the lost-connection error's Reconnect button runs.
  using Reconnect = std::function<void(const HostID&)>;

  // Holds the controller's exclusive access from its construction until Release or its end:
  // it tries every 2000 ms until it gets it, and after having waited lets another 1000 ms pass
  // before it goes on (the one that gave it back may still be finishing). On the UI thread the
  // waits run the work other threads hand to it, so a refresh that holds the access and waits
  // for the UI thread can finish. Waits on the current clock. A null controller holds nothing.
  // Any thread.
  class ConsoleAutoExclusiveAccessLock {
   public:
    explicit ConsoleAutoExclusiveAccessLock(ConsoleFrontController* controller);
    ~ConsoleAutoExclusiveAccessLock();
    ConsoleAutoExclusiveAccessLock(const ConsoleAutoExclusiveAccessLock&) = delete;
    ConsoleAutoExclusiveAccessLock& operator=(const ConsoleAutoExclusiveAccessLock&) = delete;
    // Gives the access back now; later calls and the end do nothing.
    void Release();

   private:
    ConsoleFrontController* controller_;
  };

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

  // Refreshes every server the tree shows (the servers of each server group, then those in
  // none), updating the tree for each that refreshed whole, then the selected item's view;
  // always true (nothing without a tree). Exceptions of the refresh reach the caller.
  virtual bool RefreshAllHosts();
  // The full refresh of a connected server: the targets and devices (and the statistics of the
  // target on view), then, when `full`, its listen port, permissions, control interface and
  // authentication, iSNS servers, advanced options, interfaces, ports, access rules, logs,
  // event actions and events, stopping at the first step that fails. True only when the full
  // refresh ran whole; false at once for a server not in the store or not connected.
  bool RefreshHost(const HostID& server, bool full);
  // The full refresh of the selected item's server; false without one.
  bool RefreshSelectedHost();
  // The full refresh of `server`; the target and device are not read. Always true.
  bool RefreshHostOfItem(const HostID& server, const SharedPtr<Target>& target,
                         const SharedPtr<Device>& device);
  // Reloads the events of a connected server; false when it is not, or the load failed.
  bool RefreshServerEvents(const HostID& server);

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
  // when no connection was made, 2 when the login was refused; `reason` (when given) the
  // server's own words for a refusal or a failed connection.
  bool TestHostConnection(const HostID& server, const HostLoginData& login, int& failure,
                          std::string* reason = nullptr);
  // The names of devices of `typeName` for a wizard: with "RunWizardStandalone" every named
  // device with a known type and a target of the server "hostName":"port"; otherwise the
  // cached devices of that type of the server "CurrentHostIP":"CurrentHostPort".
  void GetDeviceNamesOfType(const std::string& typeName, const IParameters& parameters,
                            std::vector<std::string>& names) override;
  // Sends one command text on the server's main connection (`serverText` its display text).
  // False with `error` set to the reply's description, or the lost-connection text when the
  // exchange failed. The third and fourth arguments are not read.
  bool SendCommandToHost(const std::string& serverText, const std::string& command,
                         const std::string& argument1, const std::string& argument2,
                         std::string& error) override;
  // Loads the server's access rules into `rules` when the reply succeeded.
  void LoadACL(const HostID& server, ACLRules& rules, unsigned channel);
  // Asks for the performance counters and drops the reply; the second form for one counter
  // set `id` over the last `time` seconds.
  void QueryPerformanceCounters(const HostID& server);
  void QueryPerformanceCounters(const HostID& server, std::uint16_t id, int time);

  // Server refresh: each operation fetches one part of a server's state on its main
  // connection and hands the replies to its connection in the store (its network interfaces,
  // its appliance model). A transport failure reports the lost connection once
  // (OnHostLoseConnection, channel 0) and gives false at once, storing nothing it fetched;
  // otherwise the result is true, except where noted.
  bool RefreshTargetsAndDevices(const HostID& server);  // rescans once after a pending rescan
  bool RefreshPermissions(const HostID& server);
  bool RefreshTargetStatistic(const HostID& server, const Target& target);
  // "getServerInformation" into the connection; false when the server was lost (reported) or
  // the store does not hold it.
  bool RefreshServerInformation(const HostID& server);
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
  bool RefreshEventRules(const HostID& server);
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
  // After the user chose another language: the plug-ins get the language's code, the product
  // catalogue is translated anew, the configuration file is saved.
  void ApplyLanguage();
  // Hands a console notification to the plug-ins; false when one of them stopped it.
  bool NotifyPlugins(int eventCode, ConsoleNotificationContext* context, void* argument,
                     ConsoleNotificationResult* result);

  void SetReconnect(Reconnect reconnect);

  // IConsole, for the plug-ins.
  void RefreshHostByText(const std::string& serverText) override;
  // Runs a console command for the server of display text `serverText` and, when `deviceId`
  // is not empty, one of its devices (UI thread): the context gets "HostID", "deviceID" and the
  // device's parameters; the command validates itself, asks its confirmation (any answer but Yes
  // ends the run), initialises itself into `result`, whose values and `parameters` then join the
  // context; a command with configuration pages shows them for the device (a device the server
  // does not know is logged and ends the run; a cancelled sheet ends it) and writes their values
  // into `parameters` (a disabled control's as the empty text); with run mode 1 the command
  // executes on the worker behind the progress dialog titled `title`. The outcome is in `result`.
  void ExecConsoleCommand(const std::string& serverText, const std::string& deviceId,
                          IConsoleCommand& command, IConsoleCommandParameters& parameters,
                          const std::string& title, IConsoleCommandResult& result,
                          bool showProgress) override;
  // The short wait dialog, made on the first call with `parent`; later calls return it.
  IWaitProcessController* GetWaitProcessController(ui::Window* parent) override;
  NotificationManager& GetNotificationManager() override;
  void GetLanguage(std::string& language) override;

  // Executes the context's command with `context` and `result` on a worker thread and returns
  // when the worker has ended. With `showProgress` an operation-progress dialog (`text` as text
  // and caption, `showPercent`, no cancel, `value` kept) is shown modally meanwhile and the
  // command reports to it; without, no dialog and no progress sink. An exception of the command
  // is caught on the worker. False, running nothing, when no worker could start.
  bool RunCommandAsync(IConsoleCommandExecutionContext& context, IConsoleCommandResult& result,
                       const std::string& text, bool showPercent, void* value, bool showProgress);
  // The configuration sheets of console commands; null: none (a configuration counts as
  // cancelled). UI thread.
  void SetCommandWizards(ICommandWizards* wizards) { commandWizards_ = wizards; }

  // The main window and its views. The shell sets the main frame once it exists and clears it
  // before it goes; without it the accessors give null and the operations do no view work.
  void SetMainFrame(CMainFrame* frame);
  CMainFrame* GetMainFrame() const;
  // The main frame's window: the parent of the dialogs the controller shows over it; null
  // without a main frame or before its window exists. UI thread.
  ui::Window* GetMainWindow() const;
  IConsoleTreeViewController* GetTreeViewController() const;
  IConsoleSnapInsViewController* GetSnapInsViewController() const;
  SharedPtr<ConsolePage> GetActiveSnapInView() const;
  void RegisterVisibilityListener(IConsoleNotificationView* view);
  // Once the main window exists: the tree shows the server list expanded, and every saved
  // server is known to the update manager.
  void OnStartup();

  // The icons of context-menu commands; the controller does not own them.
  const ui::Image* GetCommandIcon(std::uint32_t commandId) const;  // null when none
  void SetCommandIcon(const ui::Image* icon, std::uint32_t commandId);

  // View forwarding (nothing without the view).
  void RefreshDetailsView(const HostID& server);  // the server is not read
  void RefreshSelectedItem();                      // the Refresh command of the selected item
  void ShowItemInDetailsView(const SharedPtr<SnapinItem>& item);
  void SelectChildItem(const SharedPtr<SnapinItem>& item);
  void RebuildHostItem(const HostID& server, const SharedPtr<SnapinItem>& item);
  void SaveConfiguration();
  void RefreshDeviceState(Device& device);

  // Tree and group operations: each keeps the tree, the groups and the update manager in step
  // and saves the configuration file where it changed what is shown.
  void RebuildTree();
  void AddHostItem(const HostID& server);
  void AddHostAndRebuild(const Connection& connection);
  void SelectClustersRoot();
  void UpdateClusterItem(const SharedPtr<Cluster>& cluster);
  void UpdateHostInTree(const HostID& server);
  void RefreshTargetGroups(const HostID& server);
  // One server the add-server dialog chose.
  struct ChosenServer {
    HostID server;
    SharedPtr<LumivaneProductDescriptor> product;
  };
  // What follows the add-server dialog's OK: a saved connection for each chosen server not yet
  // saved (with `authentication` and an empty login), put into the selected server group or
  // the general group; the tree is rebuilt once, for the last server of the list.
  void AddChosenServers(const std::vector<ChosenServer>& servers,
                        const SharedPtr<ServerAuthentication>& authentication);
  // The Add Server command of the tree's items: the add-server dialog that the shell installs
  // (SetServerAddition), then AddChosenServers; nothing until one is installed. UI thread.
  void AddServers();
  void SetServerAddition(std::function<void()> addition) { serverAddition_ = std::move(addition); }
  // Puts the saved server into the selected server group (else the general one) and saves the
  // configuration; with `lastServer` the tree is rebuilt and shows it (ShowAddedHost).
  void AddHostToGroup(const HostID& server, bool lastServer);
  // Rebuilds the tree from the servers' root and focuses the row of `server`, the last of the
  // servers just added.
  void ShowAddedHost(const HostID& server);
  void OnHostRemoved(const HostID& server);
  // Only while the tree exists.
  void ChangeHostID(const HostID& oldServer, const HostID& newServer);
  // A server whose connection now holds `newServer`: its tree items and update-manager record
  // (ChangeHostID) and its target groups follow it from the old identity to the new one. The
  // configuration file takes it when it is next saved.
  void RenameHost(const HostID& oldServer, const HostID& newServer);
  void MoveHostToGroup(const SharedPtr<Connection>& connection, const SharedPtr<Group>& group);
  void MoveTargetToGroup(const SnapinItem& targetItem, const SharedPtr<Group>& group);
  // From the tree: a target item's statistics are refreshed first; a lost server stops there.
  // The pages get `item` to show and `targetItem` (may be empty) as the selection's target.
  void OnTreeSelectionChanged(const SharedPtr<SnapinItem>& previous,
                              const SharedPtr<SnapinItem>& item,
                              const SharedPtr<SnapinItem>& targetItem = {});
  void OnTargetItemActivated(const SharedPtr<SnapinItem>& item);

  // Event rules on the server's main connection. False with `error` the server's description
  // of the reply that failed (empty when the exchange itself failed); none reports a lost
  // connection. Adding sends the filter's masks and the action's type and settings (the
  // server gives the rule its cookie).
  bool AddEventRule(const HostID& server, const ServerEventRuleFilter& filter,
                    const ServerEventRuleAction& action, std::string& error);
  // Adds the changed rule first and removes the rule `oldCookie` only once the server accepted
  // the addition: a refused addition leaves the old rule, and a failed removal says that the
  // server now holds both.
  bool ModifyEventRule(const HostID& server, const std::string& oldCookie,
                       const ServerEventRuleFilter& filter, const ServerEventRuleAction& action,
                       std::string& error);
  bool RemoveEventRule(const HostID& server, const std::string& cookie, std::string& error);
  // Loads the connection's events, then its server's notification types, behind the modal
  // "Receiving Events..." wait over the active window (UI thread). The wait closes when both
  // have ended, also when the server is gone; what failed stays as it was (the events not
  // loaded, the types unchanged).
  void ReceiveEvents(Connection& connection);

  // Connecting and logging in to a server the store holds (nothing for an empty identity or an
  // unknown server), on the UI thread. The login follows the connection's authentication: the
  // anonymous and CHAP logins never ask; a basic one tries the saved password first and asks
  // with the login dialog (the saved name, or the default login name) when there is none or it
  // was refused. A refusal with status 104 shows "Cannot connect to Server, User Name or
  // Password is invalid"; any other failure "Connection failed - <attempt>" with "Lumivane
  // Service not found on Host <server>", with Retry on attempts 1 and 2 (the retry runs this
  // again with the splash suppressed and the next attempt number). A cancelled dialog changes
  // nothing. After a login: the store marks the server connected (keeping the password only
  // when saving was asked for; a dialog with "save password" cleared removes the stored one),
  // the connection takes the server's identification text, its events are received, a
  // catalogue product shows its splash (unless suppressed or full-screen) and an appliance
  // logs in on its service channel; then the after-login sequence.
  void ConnectToHost(HostID server, bool suppressSplash, int attempt);
  // Connects every node of the cluster that is not connected, one after the other, then
  // updates the cluster's tree item.
  void ConnectCluster(const SharedPtr<Cluster>& cluster);
  // At start-up: every node not connected of every cluster, the splash suppressed.
  void ConnectAllClusters();
  // A double click in the tree on its selected item, true when handled: a storage server not
  // connected connects, a backup server not connected logs in, and an ESX server its agent
  // reports but the console has not logged in to logs in. An empty ESX or Hyper-V servers group
  // opens its add wizard and, like every other item, is left to the tree to expand or collapse
  // (false). A double click delivered while the login or wizard of one before it runs (from
  // their modal loops) starts nothing more.
  bool OnTreeItemDoubleClick(const SharedPtr<SnapinItem>& item);
  // Logs off a connected server and keeps it in the tree, holding exclusive access throughout
  // (it waits for it); the server's reply digests are dropped first. Only a log-off the server
  // confirmed marks it disconnected (then the tree and the details view follow); otherwise
  // nothing changes and nothing is shown. Nothing for an empty or unknown server.
  void DisconnectHost(const HostID& server);
  // DisconnectHost for the selected tree item's server (an empty one without a selection).
  void DisconnectSelectedHost();
  // From the store, once a connection's new state is recorded: the pop-up "Host <server> has
  // been connected", or for any other state the server's row focused and "Host <server> has
  // been disconnected", each for 4 s. The application installs the controller as the store's
  // listener.
  void OnConnectionStateChanged(const SharedPtr<Connection>& connection) override;
  // The dialogs a login shows; null: none (a login that must ask counts as cancelled).
  void SetConnectDialogs(IConnectDialogs* dialogs) { connectDialogs_ = dialogs; }
  // Removes a server from the console after the question "Do you want to remove Host <server>?"
  // (nothing for a server the store does not hold, or any answer but Yes): its cluster first
  // (silently, while it can still be told), then, when it is connected, its exit and log-off
  // (their results not used), its server group, the store, and the tree, the configuration
  // file and the update manager follow. The server goes even when it cannot be reached.
  void RemoveHost(const HostID& server);
  // RemoveHost for the selected tree item's server (nothing without a selection).
  void RemoveSelectedHost();
  // ConnectToHost, as a first interactive attempt, for the selected tree item's server
  // (nothing without one).
  void ConnectSelectedServer();

  // The group commands, through the installed group dialogs; after a change each rebuilds the
  // tree's rows and saves the configuration file. ManageGroups: `mode` 0 the server groups; 1
  // the target groups of `server`'s saved connection or, when none is saved, of the selected
  // tree item's server, no dialog without either; the rows are rebuilt whatever the mode.
  void ManageGroups(int mode, const HostID& server);
  // A new server group, or a new target group of `server`: the group dialog creates it on OK.
  void CreateHostGroup();
  void AddTargetGroup(const HostID& server);
  // The group's name and description, changed on OK: a server group, or a target group of
  // `server` (whose other groups its new name is checked against).
  void RenameHostGroup(const SharedPtr<Group>& group);
  void RenameTargetGroup(const SharedPtr<Group>& group, const HostID& server);
  // The dialogs these commands run; null: none (each command shows nothing).
  void SetGroupDialogs(IGroupDialogs* dialogs) { groupDialogs_ = dialogs; }

  // Clusters. Each write of a cluster option checks its reply: a refusal or a command that got
  // no reply stops the operation and is shown ("Cluster settings not written") with the server,
  // the option and the server's description.
  //
  // The add-server wizard for `cluster` (may be empty; with one it opens on its second page) and
  // `connection` (may be empty). After it finished or applied: the added server gets the
  // cluster's name, GUID, synchronisation and heartbeat channels, then every node, in node order,
  // the cluster's nodes and settings version; the tree and the configuration file follow; when
  // the user asked for another server the wizard runs again for the cluster. `added` is the
  // server the wizard added (also when a write stopped the run), empty when it was cancelled.
  void RunAddServerToClusterWizard(HostID& added, const SharedPtr<Cluster>& cluster,
                                   const SharedPtr<Connection>& connection);
  // The cluster creation wizard; a cluster of the name entered joins the store (the tree and
  // the configuration follow), and its add-server button runs the add-server wizard for it.
  // Empty when cancelled, without a name, or for a name the store holds already.
  SharedPtr<Cluster> CreateCluster();
  // After "Do you want to remove Cluster <name>?" answered Yes: the cluster leaves the store and
  // the tree shows the clusters' row; the member servers keep their cluster options.
  void RemoveCluster(const SharedPtr<Cluster>& cluster);
  // Takes the server out of its cluster (after "Do you want to remove Host <address> from
  // Cluster?" unless `silent`): the remaining members get the cluster's nodes and its settings
  // version after the change, and the removed server gets its six cluster options emptied; when
  // every write took, the tree is rebuilt with the server's row focused. Nothing for a server
  // in no cluster.
  void RemoveHostFromCluster(const SharedPtr<Connection>& connection, bool silent);
  // Refreshes every server, rebuilds the tree and selects the cluster's storage that has the
  // device `deviceName` on `server`; the configuration file is saved.
  void SelectClusterDevice(const SharedPtr<Cluster>& cluster, const HostID& server,
                           const std::string& deviceName);
  // The wizards the cluster operations run; null: none (each counts as cancelled).
  void SetClusterWizards(IClusterWizards* wizards) { clusterWizards_ = wizards; }

  // Device and target wizards (devices/), on the UI thread, each blocking in its modal wizard;
  // the wizards report their own failures.
  //
  // The add-device wizard for `server`: -1 when nothing was created (no usable console plug-in,
  // shown as an error; the wizard cancelled; no device name came back), 0 with the created
  // device's target name in `target`, 1 with the device's name there for a device without a
  // target. The targets and devices are refreshed after a creation and the name is stored in
  // the settings as "DeviceName". Takes the exclusive access when it is free, without waiting,
  // and gives back only what it took. `target` is passed empty.
  int AddDevice(const HostID& server, std::string& target, const SharedPtr<WizardAddDeviceSettings>& settings);
  int AddDevice(const HostID& server, std::string& target, WizardAddDeviceSettings settings);
  // The same with the quick form: only Cancel counts as cancelled, no fallback to the context's
  // device, the settings are left as they are, and a created device the refreshed list lacks
  // gives -1.
  int FastAddDevice(const HostID& server, std::string& target, const SharedPtr<WizardAddDeviceSettings>& settings);
  // The empty-target and control-device wizards (form "WzAddEmptyTarget", "WzAddControlDevice"
  // when no settings are given; given ones are used as they are): the wizard's "TargetName",
  // the targets and devices refreshed; empty when cancelled.
  std::string RunAddEmptyTargetWizard(const HostID& server, const SharedPtr<WizardAddDeviceSettings>& settings);
  std::string RunAddControlDeviceWizard(const HostID& server, const SharedPtr<WizardAddDeviceSettings>& settings);
  // The control-device wizard for an existing target; when it was not cancelled, the server is
  // refreshed with the target selected.
  void RunAddControlDeviceToTargetWizard(const HostID& server, const SharedPtr<Target>& target);
  // The attach-device wizard: the name of the target it attached the device to, the targets and
  // devices refreshed; empty when cancelled.
  std::string RunAttachDeviceWizard(const HostID& server, const SharedPtr<Device>& device,
                                    const SharedPtr<WizardAddDeviceSettings>& settings);
  // The mount dialog for `target`; after its OK the server's targets and devices are read
  // again, and the devices the server lists for the target (in the order of their LUNs) and the
  // chosen ones are sent as the target's device list (its name, alias and clustered flag kept).
  // A refusal, or a target the server no longer has (nothing is sent then), shows "Devices
  // cannot be attached to Target <alias>" with the server's description; either way the server
  // is refreshed and its tree rows updated. Nothing for an empty target or a cancel.
  void AttachDevicesToTarget(const HostID& server, const SharedPtr<Target>& target);
  // The wizards these operations run; null: none (each counts as cancelled).
  void SetDeviceWizards(IDeviceWizards* wizards) { deviceWizards_ = wizards; }

  // The full refresh of `server`, its tree row updated, then its target named `targetName` (an
  // empty item when none has that name) selected under it. Nothing more for a server the store
  // does not hold.
  void RefreshHostAndSelectTarget(const HostID& server, const std::string& targetName);
  // Login modes of ConnectApplianceChannel.
  static constexpr int kApplianceLoginAnonymous = 0;
  static constexpr int kApplianceLoginGiven = 1;
  // Opens the appliance's service channel on the connections options' port and logs in on it:
  // with empty credentials (mode 0) or the given ones (mode 1); another mode sends no login.
  // True when the channel opened and the login took for a server whose connection has an
  // appliance model; that model records the outcome, and its data is refreshed on success.
  bool ConnectApplianceChannel(const HostID& server, int loginMode, const std::string& loginName,
                               const std::string& password);

  // An appliance's own lists: interfaces, disks, disks' information, logs, stopping silently at
  // a lost step and showing the first reply that was not OK.
  void RefreshApplianceData(const HostID& server);
  // What follows every login of the server: its full refresh, its experimental features and
  // NUMA information, the groups and the tree told, the version check, the configuration saved,
  // the server's row expanded and focused (a server without targets brings the views up to
  // date for the selection), the default storage pool path checked, the details view
  // refreshed, the periodic host tasks registered and the background refresh started.
  void OnHostLoggedIn(const HostID& server);
  // The periodic tasks a login registers; null: none. UI thread.
  void SetHostTasksRegistration(IHostTasksRegistration* tasks) { hostTasks_ = tasks; }

  // The default storage pool path of a connected server: a configured path is kept when the
  // server lists it (a "\" appended); otherwise the server's suggestion, in the browser's form
  // ("My Computer\D\Storage"), is put to the user (ConfigureDefaultStoragePoolPath). A server
  // that cannot suggest one gets "My Computer\C" in the console's copy only, unasked. A lost
  // connection is reported once. A connection not connected is only put back into the tree.
  void CheckDefaultStoragePoolPath(const SharedPtr<Connection>& connection);
  // Asks until answered: with `path` whether to use it, choose another with the browser, or
  // disconnect; without one whether to choose one or disconnect. A path chosen in the browser
  // is set; a browser closed without one asks again; a question closed otherwise ends it all.
  void ConfigureDefaultStoragePoolPath(const SharedPtr<Connection>& connection,
                                       const std::string& path);
  // The server's image files in the remote browser on `channel`: the chosen path, empty when
  // none was chosen or there is no browser.
  std::string BrowseServerImage(const HostID& server, unsigned channel);
  // The remote browser; null: none. UI thread.
  void SetServerImageBrowser(IServerImageBrowser* browser) { imageBrowser_ = browser; }

  // A mirrored device's partners (operations/partners), on the caller's thread.
  //
  // Hands `permission`'s credentials to every partner node that the device's server `server`
  // names for `device` ("GetDeviceInfoInXML"), in the reply's order; when one fails, the
  // partners before it are set back to no CHAP in order, stopping at the first that cannot be.
  // True when every partner took them or there are none. A lost connection to `server` is
  // reported (OnHostLoseConnection) and gives false; an unreadable reply gives false with
  // `error` "Unable to retrieve device information."; a failing partner false with its
  // explanation in `error`.
  bool ApplyChapToPartners(HostID server, const SharedPtr<Device>& device, const Permission& permission,
                           std::string& error);
  // The CHAP settings of one partner node (`partner`, its target `partnerTarget`) of `device`
  // on `server`: one-time credentials from `server`, a login on a numbered channel of the
  // partner (logged off at the end), the partner's device of that target and "setHANodeCHAP"
  // to it with the permission's type and credentials (Clear: type "None", empty credentials).
  // True when the partner took it; otherwise false with the server's description in `error`
  // when it refused the one-time credentials (the partner is then not asked), else "Unable to
  // retrieve partner information.". Neither reports a lost connection nor shows anything.
  bool SetPartnerNodeChap(const HostID& server, const SharedPtr<Device>& device, const std::string& partnerTarget,
                          const HostID& partner, std::string& error, const Permission& permission);
  bool ClearPartnerNodeChap(const HostID& server, const SharedPtr<Device>& device,
                            const std::string& partnerTarget, const HostID& partner, std::string& error);
  // Removes every access rule of the connection's current list named after the target's alias
  // and " partner connection" (ignoring case), each followed by the access rules' refresh and
  // the server's tree update. Nothing with either argument empty.
  void RemovePartnerConnectionRule(const SharedPtr<Connection>& connection, const SharedPtr<Target>& target);

  // A target's CHAP permissions (operations/permissions), on the caller's thread; each needs a
  // connected server (false at once otherwise, nothing sent). The plug-ins hear of each change
  // (1 before an addition, which they may veto; 2 after one to a target that is not mirrored,
  // which they may undo; 6 after a removal from such a target when asked), and the partners of
  // a mirrored target (its first device of the "Duplane" type) follow every change. A lost
  // connection is reported and gives false; a refusal is shown with the server's description.
  //
  // True when the permission exists on the server, and on the partners of a mirrored target,
  // afterwards; an addition the partners refuse is taken back ("Failed to add permission to
  // partners.").
  bool AddPermission(HostID server, const SharedPtr<Target>& target, const SharedPtr<Permission>& permission);
  // True when the server removed the permission (by its identifier, with "force" yes or no);
  // the partners of a mirrored target then get the credentials of the first other permission
  // of the target's list, or none ("Failed to remove permission from partners." when they
  // refuse). Unless `accessHeld`, it first waits until no refresh holds the exclusive access.
  bool RemovePermission(HostID server, const SharedPtr<Target>& target, const SharedPtr<Permission>& permission,
                        bool force, bool notify, bool accessHeld);
  // Adds the edited permission (new credentials), then removes the one of its identifier; the
  // partners of a mirrored target are left with the new credentials.
  bool EditPermission(HostID server, const SharedPtr<Target>& target, const SharedPtr<Permission>& permission);
  // After the server removed the target: removes every permission of the target that the
  // server still lists (a server that takes them along with the target lists none), force no,
  // plug-ins not told, the caller holding the exclusive access, each followed by the
  // permissions' refresh, then the server's full refresh. A failed removal does not stop the walk.
  void RemoveTargetPermissions(const HostID* server, const SharedPtr<Target>& target);

  // Removals (operations/removals), on the UI thread; their commands wait behind the modal wait
  // dialog, the keyboard focus given back afterwards. A lost connection is reported
  // (OnHostLoseConnection) and ends the operation with false; a refusal is shown with the
  // server's description.
  //
  // "removeDeviceFromTarget" for the device on the target its "TargetName" names (nothing when
  // the server lists none); a refusal is shown. False after a refusal or a lost connection.
  bool DetachDevice(const HostID& server, const Device& device);
  // Removes the device (force yes) after its plug-in allowed it, detached from its target first;
  // with `removeStorageChain` then the devices its "storage" names lead to, in order, each once,
  // ending at a name no device has or the first removal that fails; with `removeTarget` then its
  // target (force `forceTarget`) unless the server refused the detach, whose permissions and
  // partner rules go only when the server removed it. The server is refreshed and the tree
  // rebuilt. True when the device went, or the store does not hold the server; `stop` (may be
  // null) is set only when the server was lost. The exclusive access is taken when free and
  // then given back; one held stays held.
  bool RemoveDevice(HostID server, SharedPtr<Device> device, bool forceTarget, bool removeTarget,
                    bool removeStorageChain, bool* stop);
  // What the removal of a mirrored device takes: every node's device (and, with the target,
  // every node's target), or this server's node alone, which its partners drop first so that
  // they go on serving without it.
  enum class MirrorRemoval { kWholeMirror, kThisServer };
  // The partners' part of that removal, done before this server's own: every partner is reached
  // on a channel of its own through a one-time login this server hands out, and nothing is
  // removed unless each is; false (with a box that names the partner) when one cannot be reached
  // or refuses. True at once for a device that has no partners.
  bool RemoveMirrorPartners(const HostID& server, const Device& device, MirrorRemoval scope, bool withTargets);
  // "Do you want to remove Device <name>?" for the tree's selected device item, then its removal.
  void RemoveSelectedDevice(bool forceTarget);
  // Each device the target held when called, with its storage chain; false only when the
  // server was lost (the rest stay).
  bool RemoveTargetDevices(const HostID& server, const SharedPtr<Target>& target, bool forceTarget);
  // "Do you want to remove <n> Devices?", then each device with its target, stopping when the
  // server was lost. Nothing without a list or for a server the store does not hold.
  void RemoveDevices(const HostID& server, const std::vector<SharedPtr<Device>>* devices, bool forceTarget);
  // After "Do you want to remove Target <name> from Host <server>?": a busy target (initiators
  // logged in, asked unless `force`) is removed only when the user agrees to force it; with
  // devices, "Remove" removes them first, "No, detach and keep Devices" keeps them, "Cancel"
  // ends. A target the server removed loses its partner rules, permissions and group
  // membership, and the server's targets and devices are reloaded. True only when the server
  // removed it. Holds the exclusive access throughout (it waits for it).
  bool RemoveTarget(const HostID& server, const SharedPtr<Target>& target, bool force);
  // The same for several targets of one server after one question, each with its own busy
  // question; a refusal is shown and the next target is tried; one refresh at the end. False
  // when the devices question was cancelled or the server was lost, true otherwise.
  bool RemoveTargets(const HostID& server, const std::vector<SharedPtr<Target>>* targets, bool force);
  // RemoveTarget for the tree's selected target, targets-group or device item that has a
  // target; otherwise RemoveTargets (forced) of the targets selected in the details view's list
  // of the server's targets, nothing when none is.
  void RemoveSelectedTargets(bool force);
  // After "Do you want to remove Group <name>?": a server group (empty `server`) or a target
  // group of `server`. With members the question offers to move them to the general group (the
  // starting choice) or remove them: removed servers are logged off and forgotten, removed
  // targets (with their devices after "Remove") are removed from the server. The group goes,
  // the tree is rebuilt and the configuration saved; a lost server ends it all.
  void RemoveGroup(SharedPtr<Group> group, const HostID& server);

  // Server control settings (operations/server_control), on the UI thread; nothing for a server
  // the store does not hold. Each command is sent only after the one before it was taken: a
  // lost connection is reported and ends the change, a refusal is shown ("The Server did not
  // take the Management Interface setting" with the server's description) and ends it. The
  // callers read the settings back afterwards.
  //
  // "setSrvCtrlInterface" with a non-empty address, then "setSrvCtrlInterfacePort" with a
  // non-empty port.
  void SetServerControlInterface(HostID server, const std::string& address, const std::string& port);
  // Mode 0 (anonymous): "simple", an empty login and password; 1 (basic): "simple", the name and
  // the secret when given (a secret of twenty stars means unchanged and is not sent); 2 (CHAP)
  // and 3 (mutual CHAP): "chap", the CHAP server name and secret when given, and for 3 the
  // client name and secret when given. Another mode sends nothing.
  void SetServerControlAuthentication(HostID server, int mode, const std::string& name, const std::string& secret,
                                      const std::string& peerName, const std::string& peerSecret);
  // "SwitchToServiceMode" for the device; when the server took it, the console's device shows
  // the mode at once (mode 8, state 9); a refusal shows "Switching to Restore Mode failed for
  // device <name>" with the server's description and changes nothing.
  void SwitchDeviceToServiceMode(HostID server, const SharedPtr<Device>& device);
  // One control setting's facade function (server, reply, value).
  using ControlSetter = int (*)(const HostID&, CLVResponse*, const std::string&);

  // Server settings (operations/server_settings), each holding the exclusive access (waiting
  // for it) from start to end; a lost connection is reported once.
  //
  // Writes every option the provider gives a text for whose text differs (ignoring case) from
  // the connection's, in the table's order ("LogRotatePeriod" given in hours, sent in seconds);
  // an option the server took is stored as the value it reports back. The connection keeps its
  // options unless every command got through. Nothing without a provider or a connection.
  void InitiateUpdateServerOptions(const HostID& server, const IServerOptionsProvider* options);
  // The modes of SetListenInterface.
  enum ListenMode : unsigned { kListen = 0, kDoNotListen = 1, kStopExcluding = 2, kStopListening = 3 };
  // Adds the address and port to the listen list (kListen) or the no-listen list
  // (kDoNotListen), takes it out of the no-listen list (kStopExcluding) or out of both
  // (kStopListening: the no-listen list only once the listen list was sent), changing the
  // connection's lists first and sending the changed list; the ports and interfaces are read
  // back when the server took the change. Another mode sends nothing.
  void SetListenInterface(unsigned mode, const HostID& server, const WWTIPAddress& address,
                          const ZIZPortNumber& port);
  // "setISNSServer" with the entries' "address:port" texts joined by ","; the model waits for
  // the next refresh. Null sends the empty list.
  void SetISNSServers(const HostID& server, const SharedPtr<Connection::ISNSServers>& servers);

  // Access rules (operations/access_rules), on the UI thread. A lost connection is reported
  // and gives false; a refusal is shown with the server's description and gives false; after
  // a change the access rules are read again where noted.
  //
  // The default rule is not added (true, nothing sent); a rule goes last, with its sources,
  // destinations and interfaces (a list the rule has, even empty, as a group). Read again.
  bool AddACLRule(const HostID& server, const ACLRule& rule);
  // The same without the interfaces, on `channel`; not read again.
  bool AddACLRuleOnChannel(const HostID& server, const ACLRule& rule, unsigned channel);
  // Holds the exclusive access; the default rule sends only its action as the default policy.
  // Read again.
  bool UpdateACLRule(const HostID& server, const ACLRule& rule);
  // "removeACLPolicy" on `channel`; read again only on the main connection.
  bool RemoveACLRule(const HostID& server, const SharedPtr<ACLRule>& rule, unsigned channel = 0);
  // Moves each rule whose position differs from its index in `rules` to that index, in order;
  // a refusal ends the moves (shown, then read again). Read again.
  bool ReorderACLRules(const HostID& server, const std::vector<SharedPtr<ACLRule>>& rules);
  // "setExpFeaturesTouse" with `operation` ("update", "rollback") and every experimental
  // module of the connection; false without a connection or features, "Request failed" shown
  // on a refusal.
  bool ApplyExpFeatures(const HostID& server, const std::string& operation);

  // Server data for the pages (operations/server_data), on the UI thread; a lost connection is
  // reported once (channel 0, also for the appliance's channel).
  //
  // Reads the device again: its target's devices in the model and the target's statistics
  // (when the model has the target), then the details view's pages. True when the reply was OK.
  bool RefreshDeviceInfo(const HostID& server, const SharedPtr<Device>& device);
  // Downloads the log behind the task manager's progress dialog: a server's from the end of
  // its local copy on, an appliance's whole (only for a server with an appliance model). False
  // only when the server was lost (reported); otherwise true, with the reply kept as the last
  // response when the download ran: not OK when the server refused it, named the log with a
  // path or the copy could not be written.
  bool DownloadServerLog(const HostID& server, const SharedPtr<LVLog>& log);
  bool DownloadApplianceLog(const HostID& server, const SharedPtr<LVLog>& log);
  // The device's snapshot forest into a new `tree` when the reply was OK (else `tree` stays);
  // false only when the server was lost.
  bool GetSnapshotsInfo(const HostID& server, const std::string& deviceId, const std::string& moduleId,
                        SharedPtr<SnapShotsTree>& tree, bool systemSnapshots, bool internalSnapshots);
  // Connects the cluster's nodes that are not connected, runs the clustered-storage wizard from
  // `connection` and, when it finished, selects the first device of the first target it created
  // under the cluster (SelectClusterDevice). Nothing more when the wizard is cancelled or created
  // no target with a device; the nodes it connected stay connected.
  void RunCreateClusteredStorageWizard(const SharedPtr<Cluster>& cluster, const SharedPtr<Connection>& connection);
  // An appliance's commands on its control channel; the reply becomes the process manager's
  // last one whatever the outcome. False when the command was not delivered.
  bool FormatApplianceDrive(const HostID& server, const std::string& device);
  bool CreateApplianceVolume(const HostID& server, const std::string& device);
  bool UnmountApplianceDrive(const HostID& server, const std::string& device);
  bool MountApplianceDrive(const HostID& server, const std::string& device);
  // After "Do you want to reboot Host <server>?" answered Yes, "VSAReboot", then the server's
  // disconnect. False without a connection or when the command was not delivered; true, sending
  // nothing, for a server not connected or a No.
  bool RebootHost(const HostID& server);

  // The background refresh of the tree's selected device or target item (BackgroundRefresh):
  // started once, by the first login; a second start does nothing. The stop never waits for a
  // worker longer than 15000 ms and never kills it. The application stops it at exit.
  void StartBackgroundRefresh();
  void StopBackgroundRefresh();
  bool IsBackgroundRefreshRunning() const;

 private:
  // Logs in on the appliance's service channel with the login's credentials; the appliance
  // model records whether that worked. `reply` is the main login's reply, which the channel's
  // login reuses.
  void ConnectApplianceControlChannel(Connection& connection, CLVResponse& reply,
                                      const std::string& loginName, const std::string& password);
  // Whether a facade result means a reply came: a transport failure reports the lost
  // connection of `server` on `channel` (the main one with a reconnect offered, a numbered one
  // quietly) and gives false.
  bool Delivered(const HostID& server, int result, unsigned channel = 0);
  // The values of a partner's "setHANodeCHAP" before its "deviceID".
  using PartnerChapValues = std::vector<std::pair<std::string, std::string>>;
  // SetPartnerNodeChap and ClearPartnerNodeChap with the command's values; a setting then names
  // this node's target that the partner logs in to.
  bool SendPartnerNodeChap(const HostID& server, const SharedPtr<Device>& device, const std::string& partnerTarget,
                           const HostID& partner, std::string& error, const PartnerChapValues& values,
                           bool namePartnerTarget);
  // Sends each setting in order while the one before was taken.
  void SendControlSettings(const HostID& server, const std::vector<std::pair<ControlSetter, std::string>>& steps);
  // The busy check of a target removal: go on (with `force` set when the user agreed to force
  // it), the force declined, or the server lost (reported).
  enum BusyAnswer { kBusyGoOn, kBusyDeclined, kBusyLost };
  BusyAnswer AskForceIfBusy(const HostID& server, const Target& target, bool& force);
  // A removed target's partner rules and permissions; with `refreshHost` then the server's
  // full refresh (one removal of several leaves that to the end).
  void ForgetRemovedTarget(const SharedPtr<Connection>& connection, const SharedPtr<Target>& target,
                           bool refreshHost);
  // AddPermission that also hands out the permission the server made.
  bool AddPermissionGiving(const HostID& server, const SharedPtr<Target>& target,
                           const SharedPtr<Permission>& permission, SharedPtr<Permission>* added);
  // RemovePermission whose partners keep `partnersKeep` when it is given.
  bool RemovePermissionLeaving(const HostID& server, const SharedPtr<Target>& target,
                               const SharedPtr<Permission>& permission, bool force, bool notify, bool accessHeld,
                               const SharedPtr<Permission>& partnersKeep);
  // RemoveTargetPermissions without the server's refresh at the end.
  void RemoveEachPermission(const HostID& server, const SharedPtr<Target>& target);
  // Tells the plug-ins of a permission's event; false when one of them stopped it.
  bool NotifyPermission(int eventCode, const Connection& connection, const SharedPtr<Target>& target,
                        Permission& permission);
  // Whether an access-rule change on `channel` got through and was taken; a refusal is shown
  // with `messageKey`.
  bool AcceptedACLChange(const HostID& server, unsigned channel, int result, const CLVResponse& reply,
                         const char* messageKey);
  // Runs one log download task; see DownloadServerLog.
  bool RunLogDownload(const HostID& server, const SharedPtr<Delegates::DelegateBase>& task,
                      const SharedPtr<CLVResponse>& reply, const SharedPtr<ServerLogsReceiver>& receiver);
  using ApplianceDriveCommand = int (*)(const HostID&, CLVResponse*, const std::string&);
  bool SendApplianceDriveCommand(const HostID& server, const std::string& device, ApplianceDriveCommand command);
  // The loss on the UI thread.
  void HandleLostConnection(const HostID& server, bool offerReconnect, unsigned channel);
  // One list of the appliance model, loaded when OK; nothing for a server without the model.
  bool RefreshAppliance(const HostID& server, int (*get)(const HostID&, CLVResponse*),
                        void (VSAServer::*load)(const std::string&));

  SharedPtr<WaitDialogShort> waitDialog_;
  mutable CriticalSection lock_;
  bool exclusiveAccess_ = false;                  // guarded by lock_
  SharedPtr<ConsolePage> currentPage_;            // guarded by lock_
  Reconnect reconnect_;                           // guarded by lock_
  std::atomic<bool> pendingDeviceRescan_{false};
  std::unique_ptr<BackupActions> backupActions_;
  std::map<std::uint32_t, const ui::Image*> commandIcons_;
  std::atomic<CMainFrame*> mainFrame_{nullptr};   // set on the UI thread, read by workers
  IConnectDialogs* connectDialogs_ = nullptr;     // UI thread
  std::function<void()> serverAddition_;          // UI thread
  IClusterWizards* clusterWizards_ = nullptr;     // UI thread
  IDeviceWizards* deviceWizards_ = nullptr;       // UI thread
  IGroupDialogs* groupDialogs_ = nullptr;         // UI thread
  ICommandWizards* commandWizards_ = nullptr;     // UI thread
  IHostTasksRegistration* hostTasks_ = nullptr;   // UI thread
  IServerImageBrowser* imageBrowser_ = nullptr;   // UI thread
  bool handingOverDoubleClick_ = false;           // UI thread
  std::unique_ptr<BackgroundRefresh> backgroundRefresh_;
};

// The front controller of the running console: the one that the application object holds,
// installed by it for its lifetime (null before and after). Parts that are not handed the
// controller (generated device names, background tasks) reach it here. Any thread.
ConsoleFrontController* GetFrontController();
// Also installs (or, with null, removes) the controller's part in queries of server events.
void SetFrontController(ConsoleFrontController* controller);
// The task manager's wait and the lost-connection report that server events queries use.
IServerEventsHost& ControllerServerEventsHost();
