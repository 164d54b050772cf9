#include "console/plugins/mirror/named_commands.h"

#include "console/dialogs/replication/replication_interfaces_dialog.h"
#include "console/dialogs/replication/replication_manager_dialog.h"
#include "console/dialogs/snapshots/snapshot_manager_dialog.h"
#include "console/model/device_interfaces.h"
#include "console/plugins/mirror/full_synchronisation.h"
#include "console/plugins/named_commands/server_command.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/command_builder.h"
#include "control_client/response.h"

namespace GenericPluginExtensions::HA {
namespace {

constexpr unsigned kMirroredModule = 11121;

// One step of the mount: false after a lost connection or a shown refusal.
bool MountStep(const HostID& server, const LVCommandBuilder& command, const char* accepted, const char* resultKey,
               CLVResponse& reply) {
  reply.SetAcceptedStatus(accepted);
  reply.SetResultKey(resultKey);
  switch (NamedCommands::Send(server, command, GetLocalizationManager().GetText("IDS_WAIT_DIALOG_WAIT_PLEASE"), reply)) {
    case NamedCommands::Outcome::kSucceeded:
      return true;
    case NamedCommands::Outcome::kRefused:
      GetNotificationManager().ShowError("", reply.GetDescription(), nullptr);
      return false;
    case NamedCommands::Outcome::kConnectionLost:
      return false;
  }
  return false;
}

void ConnectToLocalHost(const HostID& server, const IDevice& device) {
  LVCommandBuilder start("DeviceMountAllGetID");
  start.AddParam("deviceID", device.GetDeviceId());
  CLVResponse started;
  if (!MountStep(server, start, "Pending", "KestrinMountAll", started)) return;
  LVCommandBuilder finish("DeviceMountAll");
  finish.AddParam("deviceID", device.GetDeviceId());
  finish.AddParam("CmdId", started.GetParam("cmdId"));
  CLVResponse finished;
  MountStep(server, finish, "Completed", "GetKestrinMountAllCmdStatus", finished);
}

bool RunFullSynchronisationOf(const HostID& server, IDevice& device) {
  // Not handled: the server is not refreshed for it.
  RunFullSynchronisation(server, device);
  return false;
}

bool OpenReplicationManager(const HostID& server, IDevice& device) {
  ReplicationManagerDialog(server, &device).DoModal();
  return true;
}

bool OpenSnapshotManager(const HostID& server, IDevice& device) {
  // A device in a read-only operation mode takes no new snapshots.
  const unsigned mode = NamedCommands::LeadingNumber(device.GetParameter("CurrentMode"));
  SnapShotManagerDialog(server, device.GetDeviceId(), device.GetDeviceName(), kMirroredModule, mode >= 3 && mode <= 6)
      .DoModal();
  return true;
}

bool OpenReplicationInterfaces(const HostID& server, IDevice& device) {
  ReplicationInterfacesDialog(server, device).DoModal();
  return true;
}

bool ConnectDeviceToLocalHost(const HostID& server, IDevice& device) {
  ConnectToLocalHost(server, device);
  return true;
}

constexpr NamedCommands::Entry kMirroredDeviceCommands[] = {
    {"runFullSynchronize", RunFullSynchronisationOf},
    {"runswitchpartner", OpenReplicationManager},
    {"AddReplica", OpenReplicationManager},
    {"runsnapshotmanager", OpenSnapshotManager},
    {"runInterfaceManager", OpenReplicationInterfaces},
    {"runConnectDeviceToLocalHost", ConnectDeviceToLocalHost},
};

}  // namespace

NamedCommands::Table MirroredDeviceNamedCommands() { return kMirroredDeviceCommands; }

}  // namespace GenericPluginExtensions::HA
