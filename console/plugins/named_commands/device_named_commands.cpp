#include "console/plugins/named_commands/device_named_commands.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/dialogs/devices/create_management_device.h"
#include "console/dialogs/replication/replication_manager_dialog.h"
#include "console/dialogs/snapshots/device_statistics_dialog.h"
#include "console/dialogs/snapshots/snapshot_description_dialog.h"
#include "console/dialogs/snapshots/snapshot_manager_dialog.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/device_interfaces.h"
#include "console/plugins/named_commands/server_command.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/shell/controls/device_removal.h"
#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "control_client/command_builder.h"
#include "control_client/response.h"
#include "platform/ui/window/messages.h"

namespace {

constexpr unsigned kRezModule = 11117;

bool OpenReplicationManager(const HostID& server, IDevice& device) {
  ReplicationManagerDialog(server, &device).DoModal();
  return true;
}

void OpenSnapshotManager(const HostID& server, const IDevice& device, unsigned module, bool readOnly) {
  SnapShotManagerDialog(server, device.GetDeviceId(), device.GetDeviceName(), module, readOnly).DoModal();
}

// True when the snapshot was taken or the question cancelled.
bool TakeSnapshot(const HostID& server, IDevice& device) {
  // The generic handler proposes the first name and leaves the name's check to the server.
  SnapShotDescriptionDialog question({}, 0);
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

bool OpenRezSnapshotManager(const HostID& server, IDevice& device) {
  const unsigned mode = NamedCommands::LeadingNumber(device.GetParameter("CurrentMode"));
  OpenSnapshotManager(server, device, kRezModule, mode >= 3 && mode <= 6);
  return true;
}

bool OpenDeviceStatistics(const HostID& server, IDevice& device) {
  DeviceStatisticsDialog(server, device.GetDeviceId(), device.GetDeviceName()).DoModal();
  return true;
}

bool OpenDeduplicatedSnapshotManager(const HostID& server, IDevice& device) {
  OpenSnapshotManager(server, device, device.GetModuleId(), false);
  return true;
}

bool CreateManagementDeviceOf(const HostID& server, IDevice& device) {
  CreateManagementDevice dialog(device, server);
  ConsoleFrontController* controller = GetFrontController();
  // Only a device created with its target is acted on.
  if (dialog.DoModal() == ui::id::kOk && !dialog.GetDeviceName().empty() && controller != nullptr &&
      GetConnectionsStorage().FindConnection(server).Get() != nullptr) {
    controller->RefreshHostAndSelectTarget(server, dialog.GetTargetName());
  }
  return true;
}

// The console's record of the device the menu was opened for, wherever it was opened (its tree
// row or a target page's list), and its tree item: the console's own device commands act on it,
// never on what the tree has selected. Empty when the server or the device is gone.
SharedPtr<Device> HeldDevice(const HostID& server, const IDevice& device) {
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  return connection.Get() != nullptr ? connection->FindDeviceById(device.GetDeviceId()) : SharedPtr<Device>();
}
SharedPtr<SnapinItem> ItemOfDevice(const HostID& server, const IDevice& device) {
  const SharedPtr<Device> held = HeldDevice(server, device);
  if (held.Get() == nullptr) return {};
  return GetSnapinsStorage().CreateDeviceItem(GetConnectionsStorage().FindConnection(server), held);
}

// Shows the device's pages, as a double click on its row of a target page does.
bool ShowPagesOfDevice(const HostID& server, IDevice& device) {
  const SharedPtr<SnapinItem> item = ItemOfDevice(server, device);
  ConsoleFrontController* controller = GetFrontController();
  IConsoleTreeViewController* tree = controller != nullptr ? controller->GetTreeViewController() : nullptr;
  if (item.Get() == nullptr || tree == nullptr) return false;
  tree->SelectItem(server, item);
  return false;
}

// Reads the device again from the server.
bool ReadDeviceAgain(const HostID& server, IDevice& device) {
  ConsoleFrontController* controller = GetFrontController();
  const SharedPtr<Device> held = HeldDevice(server, device);
  if (controller == nullptr || held.Get() == nullptr) return false;
  controller->RefreshDeviceInfo(server, held);
  return false;
}

// The tree's removal of the device: the same questions, then the removal they chose. A "No"
// removes nothing.
bool RemoveAsTheTreeDoes(const HostID& server, IDevice& device) {
  const SharedPtr<SnapinItem> item = ItemOfDevice(server, device);
  if (item.Get() == nullptr || !item->GetDevice()->GetParent().empty()) return false;
  const unsigned command =
      AskDeviceRemoval(*item->GetDevice(), kRemoveDeviceCommand, kRemoveDeviceWithChildCommand, server.GetValueText());
  if (command == 0) return false;
  item->ExecuteCommand(command);
  return false;
}

constexpr NamedCommands::Entry kReplicationManagerOnly[] = {{"runReplicationManager", OpenReplicationManager}};
constexpr NamedCommands::Entry kImageFileCommands[] = {
    {"runReplicationManager", OpenReplicationManager},
    {"ShowDeviceProperties", ShowPagesOfDevice},
    {"RefreshDevice", ReadDeviceAgain},
    {"RemoveDevice", RemoveAsTheTreeDoes},
};
constexpr NamedCommands::Entry kRezCommands[] = {{"runsnapshotmanager", OpenRezSnapshotManager}};
constexpr NamedCommands::Entry kDeduplicatedDiskCommands[] = {
    {"rundeviceStatistics", OpenDeviceStatistics},
    {"runsnapshotmanager", OpenDeduplicatedSnapshotManager},
    {"takesnapshot", TakeSnapshot},
    {"runReplicationManager", OpenReplicationManager},
    {"createManagementDevice", CreateManagementDeviceOf},
};

}  // namespace

NamedCommands::Table RamDiskNamedCommands() { return kReplicationManagerOnly; }
NamedCommands::Table VorlansetNamedCommands() { return kImageFileCommands; }
NamedCommands::Table RezNamedCommands() { return kRezCommands; }
NamedCommands::Table DeduplicatedDiskNamedCommands() { return kDeduplicatedDiskCommands; }
