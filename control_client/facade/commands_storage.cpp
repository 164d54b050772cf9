// The command functions of devices, targets, mirror partners, snapshots and access rules.

#include <string>

#include "control_client/facade/command_exchange.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "foundation/values/text_compare.h"

namespace LumivaneFacade {
namespace {

bool IsAutomation() { return CurrentProfile() == Profile::kAutomation; }

// A target's whole definition under `command`: "addTarget" makes it, "redefineTarget" replaces
// an existing one's.
int SendTargetDefinition(const char* command, const HostID& host, CLVResponse* response,
                         const std::string& targetName, const std::string& alias, bool clustered,
                         const std::string& devices, unsigned channel) {
  return Exchange(host, response,
                  Command{command}
                      .Param("TargetName", targetName)
                      .Param("TargetAlias", alias)
                      .Param("clustered", YesNo(clustered))
                      .Param("Devices", devices),
                  channel, Carried::kConsoleOnly);
}

}  // namespace

int GetListDevice(const HostID& host, CLVResponse* response, bool rescan, unsigned channel) {
  Command command{"GetListDevice"};
  if (rescan) command.Param("rescan", "2");
  return Exchange(host, response, command, channel, Carried::kConsoleOnly);
}

int GetListDevice(const HostID& host, CLVResponse* response, unsigned channel) {
  return Exchange(host, response, Command{"GetListDevice"}, channel, Carried::kBoth);
}

int GetDeviceInfo(const HostID& host, CLVResponse* response, const std::string& deviceId) {
  if (response != nullptr && deviceId.empty()) return kResponseOk;
  return Exchange(host, response, Command{"GetDeviceInfo"}.Param("deviceID", deviceId), kMain,
                  Carried::kConsoleOnly);
}

int GetDeviceInfoInXML(const HostID& host, CLVResponse* response, const std::string& deviceId,
                       unsigned channel) {
  if (response != nullptr && deviceId.empty()) return kResponseOk;
  return Exchange(host, response, Command{"GetDeviceInfoInXML"}.Param("deviceID", deviceId),
                  channel, Carried::kConsoleOnly);
}

int Remove(const HostID& host, CLVResponse* response, const std::string& deviceId, bool force) {
  return Exchange(host, response,
                  Command{"remove"}.Param("deviceID", deviceId).Param("force", YesNo(force)), kMain,
                  Carried::kConsoleOnly);
}

int RemoveDevice(const HostID& host, CLVResponse* response, const std::string& deviceId,
                 bool force) {
  return Remove(host, response, deviceId, force);
}

int GetDDDeviceStatistic(const HostID& host, CLVResponse* response, const std::string& deviceId,
                         unsigned channel) {
  return Exchange(host, response, Command{"getDDDeviceStatistic"}.Param("deviceID", deviceId),
                  channel, Carried::kConsoleOnly);
}

int GetDeviceOperationStatus(const HostID& host, CLVResponse* response,
                             const std::string& deviceId, const std::string& operationId) {
  return Exchange(
      host, response,
      Command{"getDeviceOperationStatus"}.Param("deviceID", deviceId).Param("operationID", operationId),
      kMain, Carried::kConsoleOnly);
}

int GetStorageConstraints(const HostID& host, CLVResponse* response,
                          const std::string& deviceName, unsigned channel) {
  return Exchange(host, response, Command{"getStorageConstraints"}.Param("deviceName", deviceName),
                  channel, Carried::kConsoleOnly);
}

int ListScheduledTasks(const HostID& host, CLVResponse* response, const std::string& device) {
  return Exchange(host, response,
                  Command{"cmdTaskScheduler"}.Param("task", "list").Param("device", device), kMain,
                  Carried::kConsoleOnly);
}

int ScheduleTask(const HostID& host, CLVResponse* response, const std::string& device,
                 const std::string& task,
                 const std::vector<std::pair<std::string, std::string>>& fields) {
  Command command{"cmdTaskScheduler"};
  command.Param("task", task).Param("device", device);
  for (const auto& [name, value] : fields) command.Param(name, value);
  return Exchange(host, response, command, kMain, Carried::kConsoleOnly);
}

int GetListTargets(const HostID& host, CLVResponse* response, unsigned channel) {
  return Exchange(host, response, Command{"GetListTargets"}, channel, Carried::kBoth);
}

int AddTarget(const HostID& host, CLVResponse* response, const std::string& targetName,
              const std::string& alias, bool clustered, const std::string& devices,
              unsigned channel) {
  return SendTargetDefinition("addTarget", host, response, targetName, alias, clustered, devices, channel);
}

int RedefineTarget(const HostID& host, CLVResponse* response, const std::string& targetName,
                   const std::string& alias, bool clustered, const std::string& devices,
                   unsigned channel) {
  return SendTargetDefinition("redefineTarget", host, response, targetName, alias, clustered, devices, channel);
}

int AddDeviceToTarget(const HostID& host, CLVResponse* response, const std::string& targetId,
                      const std::string& device, unsigned channel) {
  return Exchange(host, response,
                  Command{"addDeviceToTarget"}.Param("TargetID", targetId).Param("Device", device),
                  channel, Carried::kConsoleOnly);
}

int RemoveDeviceFromTarget(const HostID& host, CLVResponse* response, const std::string& targetId,
                           const std::string& device, unsigned channel) {
  return Exchange(
      host, response,
      Command{"removeDeviceFromTarget"}.Param("TargetID", targetId).Param("Device", device),
      channel, Carried::kConsoleOnly);
}

int GetTargetStatistic(const HostID& host, CLVResponse* response, const std::string& targetId) {
  return Exchange(host, response, Command{"getTargetStatistic"}.Param("targetID", targetId), kMain,
                  Carried::kBoth);
}

int DisconnectInitiator(const HostID& host, CLVResponse* response, const std::string& targetId,
                        const std::string& initiator) {
  return Exchange(
      host, response,
      Command{"disconnectInitiator"}.Param("targetID", targetId).Param("initiator", initiator),
      kMain, Carried::kBoth);
}

int GetListPermissions(const HostID& host, CLVResponse* response, unsigned channel) {
  return Exchange(host, response, Command{"GetListPermissions"}, channel, Carried::kBoth);
}

namespace {

Command PartnerCommand(const char* name, const std::string& deviceId,
                       const std::string& partnerTargetName) {
  return Command{name}.Param("deviceID", deviceId).Param("partnetTargetName", partnerTargetName);
}

}  // namespace

int GetOneTimeAuthToPartner(const HostID& host, CLVResponse* response,
                            const std::string& deviceId, const std::string& partnerTargetName) {
  if (response != nullptr && deviceId.empty()) return kResponseOk;
  return GetOneTimeAuthToPartner(host, response, deviceId, partnerTargetName, kMain);
}

int GetOneTimeAuthToPartner(const HostID& host, CLVResponse* response,
                            const std::string& deviceId, const std::string& partnerTargetName,
                            unsigned channel) {
  return Exchange(host, response,
                  PartnerCommand("cmdGetOneTimeAuthToPartner", deviceId, partnerTargetName),
                  channel, Carried::kConsoleOnly);
}

int RemovePartner(const HostID& host, CLVResponse* response, const std::string& deviceId,
                  const std::string& partnerTargetName, unsigned channel) {
  return Exchange(host, response, PartnerCommand("cmdRemovePartner", deviceId, partnerTargetName),
                  channel, Carried::kConsoleOnly);
}

int GetHADisksInfo(const HostID& host, CLVResponse* response, const std::string& deviceId,
                   unsigned channel) {
  return Exchange(host, response, Command{"cmdGetHADisksInfo"}.Param("deviceID", deviceId),
                  channel, Carried::kConsoleOnly);
}

int GetOwnAndPartnersControlInterfaces(const HostID& host, CLVResponse* response,
                                       const std::string& deviceId, unsigned channel) {
  return Exchange(host, response,
                  Command{"cmdGetOwnAndPartnersControlInterfaces"}.Param("deviceID", deviceId),
                  channel, Carried::kConsoleOnly);
}

int GetOwnAndPartnersInterfaces(const HostID& host, CLVResponse* response,
                                const std::string& deviceId, unsigned channel) {
  return Exchange(host, response,
                  Command{"cmdGetOwnAndPartnersInterfaces"}.Param("deviceID", deviceId), channel,
                  Carried::kConsoleOnly);
}

int GetSnapshotsInfo(const HostID& host, CLVResponse* response, const std::string& moduleId,
                     const std::string& deviceId, bool showSystem, bool showInternal,
                     unsigned channel) {
  Command command{"getSnapshotsInfo", moduleId};
  command.Param("deviceID", deviceId);
  // The automation library never asks for system or internal snapshots.
  if (!IsAutomation()) {
    if (showSystem) command.Param("showSysSnapshots", "yes");
    if (showInternal) command.Param("showIntSnapshots", "yes");
  }
  return Exchange(host, response, command, channel, Carried::kBoth);
}

int GetSnapshotCreationStatus(const HostID& host, CLVResponse* response,
                              const std::string& moduleId, const std::string& deviceId,
                              const std::string& snapshotId, unsigned channel) {
  return Exchange(host, response,
                  Command{"getSnapshotCreationStatus", moduleId}
                      .Param("deviceID", deviceId)
                      .Param("SnapshotID", snapshotId),
                  channel, Carried::kConsoleOnly);
}

int DeleteSnapshot(const HostID& host, CLVResponse* response, const std::string& deviceId,
                   const std::string& autoMerge, const std::string& snapshotId,
                   const std::string& moduleName, unsigned channel) {
  Command command{"deleteSnapshot"};
  if (EqualsIgnoringCase(moduleName, "lsfs")) {
    command.moduleId = "lsfs";
    command.Param("deviceID", deviceId)
        .Param("SnapshotID", snapshotId)
        .Param(IsAutomation() ? "async" : "Async", "yes");
  } else if (!EqualsIgnoringCase(moduleName, "REZ")) {
    for (const char* module : {"DDDiskEx", "DDDisk"}) {
      if (!EqualsIgnoringCase(moduleName, module)) continue;
      command.moduleId = module;
      command.Param("deviceID", deviceId).Param("DeleteSnapshot", snapshotId);
      break;
    }
  } else {
    command.moduleId = "REZ";
    command.Param("deviceID", deviceId).Param("DoAutoMerge", autoMerge).Param("DeleteSnapshot", snapshotId);
  }
  return Exchange(host, response, command, channel, Carried::kBoth);
}

int DeleteAllSnapshots(const HostID& host, CLVResponse* response, const std::string& moduleId,
                       const std::string& deviceId, unsigned channel) {
  Command command{"deleteAllSnapshots", EqualsIgnoringCase(moduleId, "lsfs") ? moduleId : ""};
  return Exchange(host, response, command.Param("deviceID", deviceId), channel,
                  Carried::kConsoleOnly);
}

int MergeSnapshots(const HostID& host, CLVResponse* response, const std::string& deviceId,
                   const std::string& mergeSource, const std::string& mergeDestination,
                   unsigned channel) {
  return Exchange(host, response,
                  Command{"mergeSnapshots"}
                      .Param("deviceID", deviceId)
                      .Param("mergeSrc", mergeSource)
                      .Param("mergeDest", mergeDestination),
                  channel, Carried::kConsoleOnly);
}

int RecoverSSReg(const HostID& host, CLVResponse* response, const std::string& filePath,
                 unsigned channel) {
  return Exchange(host, response, Command{"recoverSSReg"}.Param("filePath", filePath), channel,
                  Carried::kConsoleOnly);
}

int GetACL(const HostID& host, CLVResponse* response, unsigned channel) {
  return Exchange(host, response, Command{"getACL"}, IsAutomation() ? kMain : channel,
                  Carried::kBoth);
}

int GetDefaultACLPolicy(const HostID& host, CLVResponse* response) {
  return Exchange(host, response, Command{"getDefaultACLPolicy"}, kMain, Carried::kBoth);
}

int SetDefaultACLPolicy(const HostID& host, CLVResponse* response,
                        const std::string& defaultAction) {
  return Exchange(host, response, Command{"setDefaultACLPolicy"}.Param("defaultAction", defaultAction),
                  kMain, Carried::kBoth);
}

int RemoveACLPolicy(const HostID& host, CLVResponse* response, const std::string& ruleId,
                    unsigned channel) {
  return Exchange(host, response, Command{"removeACLPolicy"}.Param("ruleID", ruleId),
                  IsAutomation() ? kMain : channel, Carried::kBoth);
}

int OrderACLPolicy(const HostID& host, CLVResponse* response, const std::string& ruleId,
                   const std::string& position) {
  return Exchange(host, response,
                  Command{"orderACLPolicy"}.Param("ruleID", ruleId).Param("position", position),
                  kMain, Carried::kBoth);
}

}  // namespace LumivaneFacade
