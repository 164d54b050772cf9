#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace storage_service {
class DeviceHost;
class ServiceConfig;
class ServiceHooks;
class ServiceLog;
}

namespace storage_service::control {

class CommandTable;
class ControlStore;
class MailDelivery;
class PerformanceHistory;
class SystemLogSender;
class TaskSchedule;

// Where the service listens, as its listeners were set up: the iSCSI and control addresses
// ("0.0.0.0" for every interface) with their bound ports, and the machine's IPv4 interface
// addresses, which "every interface" stands for. A plain value.
struct ListenPoints {
  std::string iscsiAddress;
  std::uint16_t iscsiPort = 0;  // 0: no iSCSI listener runs
  std::string controlAddress;
  std::uint16_t controlPort = 0;
  std::vector<std::string> interfaces;
};

// What the service's command handlers work on: the service configuration (devices, targets,
// LUNs, CHAP, initiator access), the control commands' own settings and event log, the data
// folder whose logs/ holds the service's log files, the plug-in host that opens the devices,
// and the iSCSI sessions on the targets. Owned by whoever runs the listener; must outlive the table the handlers are added
// to. Both stores and the host are safe from any thread.
struct CommandServices {
  ServiceConfig& config;
  ControlStore& store;
  std::string dataFolder;
  // The plug-ins and their open devices; null where no host runs (the device commands then
  // answer the error form).
  DeviceHost* devices = nullptr;
  // Called after a change of the targets, their LUNs or their access, so that the iSCSI side
  // serves what the configuration says; unset where nothing serves them.
  std::function<void()> targetsChanged;
  // Ends the sessions on the target of the initiators named and gives the initiators whose
  // sessions ended, once they are gone; unset where nothing serves the targets.
  std::function<std::vector<std::string>(const std::string& target,
                                         const std::vector<std::string>& initiators)>
      endSessions = {};
  // Ends the sessions on the target that logged in with the CHAP permission of that CHAP name,
  // once they are gone; unset where nothing serves the targets.
  std::function<void(const std::string& target, const std::string& chap_name)> endChapSessions = {};
  // Called after a change of the access rules or their default action: ends the sessions that
  // a login now would be refused, once they are gone, but the mirrors' partner links; unset
  // where nothing serves the targets.
  std::function<void()> accessChanged = {};
  // The node's answers about itself (its network interfaces and the iSCSI port it serves on
  // each); null where no node runs (the interface list is then empty).
  ServiceHooks* node = nullptr;
  // The node's image folders as Windows paths ("C:\\images"), which it lists as storage pools.
  std::vector<std::string> imageFolders = {};
  // The folders the image browser names by their aliases ("Event Logs" for "C:\\EventLogs"): a
  // text-file action's path that starts with an alias and a backslash names a file in that folder.
  std::vector<std::pair<std::string, std::string>> folderAliases = {};
  // The samples of "queryperfdata"; null where no node samples (the command then answers the
  // error form).
  PerformanceHistory* performance = nullptr;
  // The scheduled tasks of the devices ("TaskScheduler" device requests); null where no node
  // runs them (the requests then answer the error form).
  TaskSchedule* schedule = nullptr;
  // The service's log (an e-mail rule's password joins its cut list); null where none is kept.
  ServiceLog* log = nullptr;
  // The queue the e-mail rules hand their mails to, and the system log the system-log rules
  // write to; null where no node carries them out (those rules are then kept and listed only).
  MailDelivery* mail = nullptr;
  SystemLogSender* systemLog = nullptr;

  void TargetsChanged() const {
    if (targetsChanged) targetsChanged();
  }
  void AccessChanged() const {
    if (accessChanged) accessChanged();
  }

  // Where the service listens, asked at each command (the ports are bound after the table is
  // made); unset where nothing reports it, and the lists of ports and the control interface's
  // address then answer the error form.
  std::function<ListenPoints()> listening = {};
};

// Whether the iSCSI side, listening at `points`, admits a connection that reached
// `localAddress` (numeric, no port): the listen list the console set holds it (or names no
// address the listener is bound to now) and its no-listen list does not.
bool AdmitsIscsiOn(const ControlStore& store, const ListenPoints& points, std::string_view localAddress);

// Removes the target `name` from the configuration together with its permissions: the CHAP
// permissions of that target and its rows of the permission list (those of every target stay),
// and its name from the access rules' destinations (a rule that named it alone goes), so that a
// later target of the same name starts with none. False with `error` when a file cannot be
// saved.
bool RemoveTargetWithPermissions(CommandServices& services, std::string_view name, std::string* error);

// Gives the target `to` a copy of each CHAP permission of the target `from` (those of every
// target cover both already), and names `to` beside `from` in every access rule that names
// `from` among its destinations: whoever may log in to `from` may log in to `to`, under the same
// credentials, and no one else. False with `error` when a file cannot be saved (what was copied
// so far stays).
bool CopyTargetPermissions(CommandServices& services, std::string_view from, std::string_view to,
                           std::string* error);

// Adds the handler of every command the console's facade sends, one per command, to `table`.
// Commands on state the service keeps change it for real and persist; a command for a feature
// this service does not have answers the protocol's error form (101) naming the feature.
void AddServiceCommands(CommandTable& table, CommandServices& services);

}  // namespace storage_service::control
