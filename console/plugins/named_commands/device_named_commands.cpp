#include "console/plugins/named_commands/device_named_commands.h"

#include "console/controller/console_front_controller.h"
#include "console/dialogs/devices/create_management_device.h"
#include "console/dialogs/replication/replication_manager_dialog.h"
#include "console/dialogs/snapshots/device_statistics_dialog.h"
#include "console/dialogs/snapshots/snapshot_description_dialog.h"
#include "console/dialogs/snapshots/snapshot_manager_dialog.h"
#include "console/model/connections_storage.h"
#include "console/model/device_interfaces.h"
#include "console/plugins/named_commands/server_command.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/command_builder.h"
#include "control_client/response.h"
#include "platform/ui/window/messages.h"

namespace {

constexpr unsigned kRezModule = 11117;

bool OpenReplicationManager(const std::string& name, const HostID& server, const IDevice& device) {
  if (!NamedCommands::Is(name, "runReplicationManager")) return false;
  ReplicationManagerDialog(server, device).DoModal();
  return true;
}

void OpenSnapshotManager(const HostID& server, const IDevice& device, unsigned module, bool readOnly) {
  SnapShotManagerDialog(server, device.GetDeviceId(), device.GetDeviceName(), module, readOnly).DoModal();
}

// True when the snapshot was taken or the question cancelled.
bool TakeSnapshot(const HostID& server, const IDevice& device) {
  SnapShotDescriptionDialog question(server, device.GetDeviceId(), device.GetDeviceName(), device.GetModuleIdText());
  if (question.DoModal() != ui::id::kOk) return true;
  LVCommandBuilder command("createDDSnapshot");
  command.AddParam("deviceID", device.GetDeviceId());
  if (!question.GetName().empty()) command.AddParam("snapshotName", question.GetName());
  if (!question.GetDescription().empty()) command.AddParam("snapshotDescription", question.GetDescription());
  CLVResponse reply;
  reply.SetResultKey("FlushSnapshot");
  const LocalizationManager& texts = GetLocalizationManager();
  switch (NamedCommands::Send(server, command, texts.GetText("IDS_CREATE_SNAPSHOT_TEXT"), reply)) {
    case NamedCommands::Outcome::kSucceeded:
      return true;
    case NamedCommands::Outcome::kRefused:
      GetNotificationManager().ShowErrorEx("", texts.GetText("IDS_ERR_MSG_CREATE_SNAPSHOT_FAILED"),
                                           reply.GetDescription(), false, nullptr);
      return false;
    case NamedCommands::Outcome::kConnectionLost:
      return false;
  }
  return false;
}

}  // namespace

void RunRamDiskNamedCommand(const std::string& name, const HostID& server, const IDevice& device, bool& handled) {
  if (OpenReplicationManager(name, server, device)) handled = true;
}

void RunVorlansetNamedCommand(const std::string& name, const HostID& server, const IDevice& device, bool& handled) {
  if (OpenReplicationManager(name, server, device)) handled = true;
}

void RunRezNamedCommand(const std::string& name, const HostID& server, const IDevice& device, bool& handled) {
  if (!NamedCommands::Is(name, "runsnapshotmanager")) return;
  const unsigned mode = NamedCommands::LeadingNumber(device.GetParameter("CurrentMode"));
  OpenSnapshotManager(server, device, kRezModule, mode >= 3 && mode <= 6);
  handled = true;
}

void RunDeduplicatedDiskNamedCommand(const std::string& name, const HostID& server, const IDevice& device,
                                     bool& handled) {
  if (NamedCommands::Is(name, "rundeviceStatistics")) {
    DeviceStatisticsDialog(server, device.GetDeviceId(), device.GetDeviceName()).DoModal();
    handled = true;
  } else if (NamedCommands::Is(name, "runsnapshotmanager")) {
    OpenSnapshotManager(server, device, device.GetModuleId(), false);
    handled = true;
  } else if (NamedCommands::Is(name, "takesnapshot")) {
    if (TakeSnapshot(server, device)) handled = true;
  } else if (OpenReplicationManager(name, server, device)) {
    handled = true;
  } else if (NamedCommands::Is(name, "createManagementDevice")) {
    CreateManagementDevice dialog(device, server);
    ConsoleFrontController* controller = GetFrontController();
    if (dialog.DoModal() == ui::id::kOk && !dialog.GetTargetName().empty() && controller != nullptr &&
        GetConnectionsStorage().FindConnection(server).Get() != nullptr) {
      controller->RefreshHostAndSelectTarget(server, dialog.GetTargetText());
    }
    handled = true;
  }
}
