#pragma once

#include <cstdint>
#include <list>
#include <utility>
#include <vector>
#include <string>

#include "foundation/memory/shared_ptr.h"

class CLVResponse;
class HostID;
class ICustomCommandReceiver;
class ServerLogsReceiver;

// One function per control command, each named after its command (a leading "cmd" dropped, the
// first letter upper-case). Every function returns 1 at once, sending nothing, when `response`
// is null; otherwise it sends the command on the existing connection of its channel (the
// caller's `channel`, or the one the command always uses) with the profile's reply time-out and
// returns 0 when a reply was parsed into `response`, 1 when none came back. Functions the
// automation library's facade does not carry answer 1 without sending in that profile. Any
// thread; see facade.h for the locking.
namespace LumivaneFacade {

// Devices.
int GetListDevice(const HostID& host, CLVResponse* response, bool rescan, unsigned channel);
int GetListDevice(const HostID& host, CLVResponse* response, unsigned channel);
// An empty device id: no exchange, result 0, the response untouched.
int GetDeviceInfo(const HostID& host, CLVResponse* response, const std::string& deviceId);
int GetDeviceInfoInXML(const HostID& host, CLVResponse* response, const std::string& deviceId,
                       unsigned channel);
int Remove(const HostID& host, CLVResponse* response, const std::string& deviceId, bool force);
int RemoveDevice(const HostID& host, CLVResponse* response, const std::string& deviceId,
                 bool force);
int GetDDDeviceStatistic(const HostID& host, CLVResponse* response, const std::string& deviceId,
                         unsigned channel);
int GetDeviceOperationStatus(const HostID& host, CLVResponse* response,
                             const std::string& deviceId, const std::string& operationId);
int GetStorageConstraints(const HostID& host, CLVResponse* response,
                          const std::string& deviceName, unsigned channel);
// The scheduled tasks of the device ("cmdTaskScheduler", task "list").
int ListScheduledTasks(const HostID& host, CLVResponse* response, const std::string& device);
// "add", "change" or "remove" of a task of the device's schedule, with the task's fields ("id",
// "type", "time", "period", "iterations", "preserve"); "add" answers the new task's "Id".
int ScheduleTask(const HostID& host, CLVResponse* response, const std::string& device,
                 const std::string& task,
                 const std::vector<std::pair<std::string, std::string>>& fields);

// Targets and initiators.
int GetListTargets(const HostID& host, CLVResponse* response, unsigned channel);
// Makes a target; the server refuses a name in use and leaves that target as it is.
int AddTarget(const HostID& host, CLVResponse* response, const std::string& targetName,
              const std::string& alias, bool clustered, const std::string& devices,
              unsigned channel);
// Replaces an existing target's alias, connection mode and devices (a device it exports keeps
// its LUN); the server refuses a name it has no target of.
int RedefineTarget(const HostID& host, CLVResponse* response, const std::string& targetName,
                   const std::string& alias, bool clustered, const std::string& devices,
                   unsigned channel);
int AddDeviceToTarget(const HostID& host, CLVResponse* response, const std::string& targetId,
                      const std::string& device, unsigned channel);
int RemoveDeviceFromTarget(const HostID& host, CLVResponse* response, const std::string& targetId,
                           const std::string& device, unsigned channel);
int GetTargetStatistic(const HostID& host, CLVResponse* response, const std::string& targetId);
int DisconnectInitiator(const HostID& host, CLVResponse* response, const std::string& targetId,
                        const std::string& initiator);
int GetListPermissions(const HostID& host, CLVResponse* response, unsigned channel);

// Mirror partners. The channel-0 form sends nothing and returns 0 for an empty device id.
int GetOneTimeAuthToPartner(const HostID& host, CLVResponse* response,
                            const std::string& deviceId, const std::string& partnerTargetName);
int GetOneTimeAuthToPartner(const HostID& host, CLVResponse* response,
                            const std::string& deviceId, const std::string& partnerTargetName,
                            unsigned channel);
int RemovePartner(const HostID& host, CLVResponse* response, const std::string& deviceId,
                  const std::string& partnerTargetName, unsigned channel);
int GetHADisksInfo(const HostID& host, CLVResponse* response, const std::string& deviceId,
                   unsigned channel);
int GetOwnAndPartnersControlInterfaces(const HostID& host, CLVResponse* response,
                                       const std::string& deviceId, unsigned channel);
int GetOwnAndPartnersInterfaces(const HostID& host, CLVResponse* response,
                                const std::string& deviceId, unsigned channel);

// Snapshots.
int GetSnapshotsInfo(const HostID& host, CLVResponse* response, const std::string& moduleId,
                     const std::string& deviceId, bool showSystem, bool showInternal,
                     unsigned channel);
int GetSnapshotCreationStatus(const HostID& host, CLVResponse* response,
                              const std::string& moduleId, const std::string& deviceId,
                              const std::string& snapshotId, unsigned channel);
int DeleteSnapshot(const HostID& host, CLVResponse* response, const std::string& deviceId,
                   const std::string& autoMerge, const std::string& snapshotId,
                   const std::string& moduleName, unsigned channel);
int DeleteAllSnapshots(const HostID& host, CLVResponse* response, const std::string& moduleId,
                       const std::string& deviceId, unsigned channel);
int MergeSnapshots(const HostID& host, CLVResponse* response, const std::string& deviceId,
                   const std::string& mergeSource, const std::string& mergeDestination,
                   unsigned channel);
int RecoverSSReg(const HostID& host, CLVResponse* response, const std::string& filePath,
                 unsigned channel);

// Access rules (the commands that add or change a rule are built by their callers).
int GetACL(const HostID& host, CLVResponse* response, unsigned channel);
int GetDefaultACLPolicy(const HostID& host, CLVResponse* response);
int SetDefaultACLPolicy(const HostID& host, CLVResponse* response,
                        const std::string& defaultAction);
int RemoveACLPolicy(const HostID& host, CLVResponse* response, const std::string& ruleId,
                    unsigned channel);
int OrderACLPolicy(const HostID& host, CLVResponse* response, const std::string& ruleId,
                   const std::string& position);

// Events and notifications. The first GetEvents streams the reply body to `receiver`.
int GetEvents(const HostID& host, CLVResponse* response, const std::string& eventUid,
              ICustomCommandReceiver* receiver);
int GetEvents(const HostID& host, CLVResponse* response);
int GetListNotificationTypes(const HostID& host, CLVResponse* response);
int GetEventActionsList(const HostID& host, CLVResponse* response, unsigned channel);
// `paramsXml`: an element whose children are imported into the command after the plug-ins,
// each sent as an option of its own name (the console's alone).
int AddEventAction(const HostID& host, CLVResponse* response, const std::string& type,
                   const std::string& severity, const std::string& plugins,
                   const std::string& paramsXml);
int RemoveEventAction(const HostID& host, CLVResponse* response, const std::string& id);

// Server logs; the download streams to `receiver`. A local copy that could not be made or
// written fails the response (result 0: the server answered).
int GetLogList(const HostID& host, CLVResponse* response);
int GetLog(const HostID& host, CLVResponse* response, const std::string& logFileName,
           std::int64_t offset, const SharedPtr<ServerLogsReceiver>& receiver);

// Appliance (service channel); GetVSALogFile's copy fails as GetLog's.
int VSAReboot(const HostID& host, CLVResponse* response);
int GetVSALogsList(const HostID& host, CLVResponse* response);
int GetVSALogFile(const HostID& host, CLVResponse* response, const std::string& fileName,
                  const SharedPtr<ServerLogsReceiver>& receiver);
int GetVSAStorageDisks(const HostID& host, CLVResponse* response);
int GetVSAStorageDisksInfo(const HostID& host, CLVResponse* response);
int GetVSAInterfacesList(const HostID& host, CLVResponse* response);
int FormatVSAHardDriveVolume(const HostID& host, CLVResponse* response, const std::string& device);
int CreateVSAHardDriveVolume(const HostID& host, CLVResponse* response, const std::string& device);
int MountVSAHardDrive(const HostID& host, CLVResponse* response, const std::string& device);
int UnmountVSAHardDrive(const HostID& host, CLVResponse* response, const std::string& device);

// Server, plug-ins and options.
int GetServerInformation(const HostID& host, CLVResponse* response, unsigned channel);
int GetListPlugins(const HostID& host, CLVResponse* response, unsigned channel);
int GetSrvOptionsParam(const HostID& host, CLVResponse* response, const std::string& name);
int SetSrvOptionsParam(const HostID& host, CLVResponse* response, const std::string& name,
                       const std::string& value, unsigned channel);
int QueryNumaInfo(const HostID& host, CLVResponse* response);
int GetExpFeaturesList(const HostID& host, CLVResponse* response);
int SetExpFeaturesTouse(const HostID& host, CLVResponse* response, const std::string& operation,
                        const std::list<std::string>& modules);
int GetDHCPConfig(const HostID& host, CLVResponse* response, unsigned channel);

// Network and ports.
int GetNetworkInterfacesWithMask(const HostID& host, CLVResponse* response, unsigned channel);
int GetNetworkInterfaces(const HostID& host, CLVResponse* response, unsigned channel);
// The automation library's alone.
int GetListStoragePools(const HostID& host, CLVResponse* response);
int GetISNSServers(const HostID& host, CLVResponse* response);
int SetISNSServer(const HostID& host, CLVResponse* response, const std::string& serverList);
int GetDefaultListenPort(const HostID& host, CLVResponse* response);
int GetActivePorts(const HostID& host, CLVResponse* response);
int GetListenPorts(const HostID& host, CLVResponse* response);
int GetNoListenPorts(const HostID& host, CLVResponse* response);
// "setListenPorts" when `listen` is set, else "setNoListenPorts".
int SetListenPorts(const HostID& host, CLVResponse* response, const std::string& ports,
                   bool listen);
// After a result of 0 it waits 2,000 ms (on the current clock) before it returns, so that the
// server has closed its listeners.
int SetNoListenPorts(const HostID& host, CLVResponse* response, const std::string& ports);

// Control-interface settings: the server's own control login and listening address.
int GetSrvCtrlLogin(const HostID& host, CLVResponse* response);
int SetSrvCtrlLogin(const HostID& host, CLVResponse* response, const std::string& login);
int GetSrvCtrlPassword(const HostID& host, CLVResponse* response);
int SetSrvCtrlPassword(const HostID& host, CLVResponse* response, const std::string& password);
int GetSrvCtrlAuthMode(const HostID& host, CLVResponse* response);
int SetSrvCtrlAuthMode(const HostID& host, CLVResponse* response, const std::string& authMode);
int GetSrvCtrlCHAPServerName(const HostID& host, CLVResponse* response);
int SetSrvCtrlCHAPServerName(const HostID& host, CLVResponse* response,
                             const std::string& chapLogin);
int GetSrvCtrlCHAPServerSecret(const HostID& host, CLVResponse* response);
int SetSrvCtrlCHAPServerSecret(const HostID& host, CLVResponse* response,
                               const std::string& chapSecret);
int GetSrvCtrlCHAPClientName(const HostID& host, CLVResponse* response);
int SetSrvCtrlCHAPClientName(const HostID& host, CLVResponse* response,
                             const std::string& peerName);
int GetSrvCtrlCHAPClientSecret(const HostID& host, CLVResponse* response);
int SetSrvCtrlCHAPClientSecret(const HostID& host, CLVResponse* response,
                               const std::string& peerSecret);
int GetSrvCtrlInterface(const HostID& host, CLVResponse* response);
int SetSrvCtrlInterface(const HostID& host, CLVResponse* response, const std::string& ipAddress);
int GetSrvCtrlInterfacePort(const HostID& host, CLVResponse* response);
int SetSrvCtrlInterfacePort(const HostID& host, CLVResponse* response,
                            const std::string& portNumber);

// Files and image files.
int GetListDir(const HostID& host, CLVResponse* response, const std::string& filePath,
               unsigned channel);
int GetFilePathInfo(const HostID& host, CLVResponse* response, const std::string& pathAlias,
                    const std::string& filePath, unsigned channel);
int DetectDefaultStoragePoolPath(const HostID& host, CLVResponse* response, unsigned channel);
// The size comes back as the response's result value (result key "FileSize").
int GetVorlansetSize(const HostID& host, CLVResponse* response, const std::string& imagePath,
                     const std::string& pluginName, unsigned channel);
int GetDiskSize(const HostID& host, CLVResponse* response, const std::string& imagePath,
                unsigned channel);
int GetFreeSpace(const HostID& host, CLVResponse* response, const std::string& imagePath,
                 unsigned channel);
int GetLumiPackContainer(const HostID& host, CLVResponse* response,
                         const std::string& containerPath);

// Performance.
int GetPerformance(const HostID& host, CLVResponse* response, const std::string& id,
                   const std::string& begin, const std::string& end, const std::string& type,
                   ICustomCommandReceiver* receiver);
int GetPerformanceCounters(const HostID& host, CLVResponse* response, std::uint16_t id,
                           int time);
int GetPerformanceCounters(const HostID& host, CLVResponse* response);

}  // namespace LumivaneFacade
