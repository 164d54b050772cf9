// The snapshot manager's mount command by device kind: through the device plug-in's named
// command (mirrored devices), the add-device wizard in its mount forms (deduplicated and
// log-structured devices) or as a clone of the snapshot's file (image-based volumes); and the
// scheduler button's plug-in command.
#include "console/controller/commands/console_command_parameters.h"
#include "console/controller/commands/context/console_command_result.h"
#include "console/controller/console_front_controller.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/dialogs/snapshots/snapshot_manager_dialog.h"
#include "console/dialogs/snapshots/snapshot_record.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/snapshot.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/text/text_lists.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "platform/ui/report/report_control.h"

namespace {

// A device parameter by a name compared without regard to case.
std::string ParameterIgnoringCase(const Device& device, const std::string& name) {
  // The first match in the device's own parameter order wins. The empty result covers both a
  // missing parameter and one whose value is empty, so callers can't tell the two apart.
  for (int i = 0; i < device.GetParameterCount(); ++i) {
    std::string known, value;
    device.GetParameterAt(i, known, value);
    if (EqualsIgnoringCase(known, name)) return value;
  }
  return {};
}

// The mount wizards run without the device-group, target-name and device-type pages.
void PagesOff(WizardAddDeviceSettings& settings) {
  settings.showDeviceGroupPage = false;
  settings.showTargetNamePage = false;
  settings.showDevicePages = false;
}

// The add-device wizard fills `target` by reference. A missing controller or a negative result
// gives the empty string, whatever `target` holds by then, and MountSnapshot takes that as nothing
// mounted.
std::string RunAddDevice(const HostID& server, WizardAddDeviceSettings settings) {
  std::string target;
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr || controller->AddDevice(server, target, std::move(settings)) < 0) return {};
  return target;
}

}  // namespace

// Works on the focused row, not on the whole selection. The kind picks one mount path, each of
// which reports success only by a non-empty target name; the status, panel state and refresh task
// change only after that.
void SnapShotManagerDialog::MountSnapshot() {
  const SnapshotRecord* focused = FocusedRecord();
  if (focused == nullptr) return;
  // The device row shows no snapshot, so a mount command with the focus there ends here.
  const SharedPtr<SnapShot> snapshot = GetRowSnapshot(focused);
  if (snapshot.Get() == nullptr) return;
  std::string target;
  switch (kind_) {
    case kImageFileKind:
    case kMirroredKind:
    case kPluginMountKind: target = MountThroughPlugin(snapshot); break;
    case kRezKind: target = CloneImageBasedSnapshot(snapshot); break;
    case kDeduplicatedKind:
    case kDeduplicatedExKind: target = MountDeduplicatedSnapshot(snapshot); break;
    case kLogStructuredKind: target = MountLogStructuredSnapshot(snapshot); break;
    // A kind without a mount path leaves `target` empty and so ends at the check below with
    // nothing changed.
    default: break;
  }
  if (target.empty()) return;
  // The rows show the server's state from the next refresh on; until then the top-level row of
  // the snapshot says it is being mounted.
  const std::string date = SnapshotDateText(snapshot->GetDate());
  // Rows are matched by name and displayed date, and the loop doesn't stop at the first hit, so
  // every top-level row with the same pair is marked. A snapshot nested deeper matches through
  // neither its parent nor itself and keeps its shown status until the refresh.
  if (deviceRow_ != nullptr) {
    for (const auto& child : deviceRow_->children()) {
      auto* row = dynamic_cast<SnapshotRecord*>(child.get());
      if (row != nullptr && row->GetName() == snapshot->GetName() && row->GetDateText() == date) {
        row->SetStatus(SnapShot::kMounting, 0);
        row->BuildMarkup(kind_);
      }
    }
  }
  if (tree_ != nullptr) tree_->RedrawRows();
  UpdateSelectionState(snapshot);
  // The flag must be set before the call: OnSnapshotOperationStarted starts the refresh task only
  // while an operation is under way and stops it otherwise.
  mounting_ = true;
  OnSnapshotOperationStarted();
}

// `parameters` carries data both ways: the snapshot's id goes in, and the plug-in command leaves
// the new target's name in it under "newTargetName". A non-zero return of the command counts as
// nothing mounted.
std::string SnapShotManagerDialog::MountThroughPlugin(const SharedPtr<SnapShot>& snapshot) {
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server_);
  if (connection.Get() == nullptr || device_.Get() == nullptr) return {};
  IPlugin* plugin = GetPluginsManager().FindPluginForDevice(*device_);
  // The plug-in found for the device itself comes first; the one registered for the module number
  // is only the fallback.
  if (plugin == nullptr) plugin = GetPluginsManager().FindPluginByModuleID(kind_);
  if (plugin == nullptr) return {};
  // The device names its backing storage in the "storage" parameter. When the connection holds no
  // such device the module text stays empty, which selects the image command below.
  const SharedPtr<Device> storage = connection->FindDeviceByName(device_->GetParameter("storage"));
  const std::string storageModule = storage.Get() != nullptr ? storage->GetModuleIdText() : std::string();
  ConsoleCommandParameters parameters;
  const bool logStructured = EqualsIgnoringCase(storageModule, "lsfs");
  IConsoleCommand* command = plugin->GetConsoleCommand(logStructured ? "cmdMountHASnapshotOnLSFS" : "cmdMountHASnapshotOnImage");
  // Only the log-structured command gets the sector sizes. With the storage module "LSFS" the
  // case-blind comparison holds and both sizes are passed; with any other module the command gets
  // just the snapshot's id.
  if (logStructured) {
    parameters.SetParameter("PhySectorSize", device_->GetParameter("PhySectorSize"));
    parameters.SetParameter("SectorSize", device_->GetParameter("SectorSize"));
    if (device_->GetParameter("ha_node_type") == "2") parameters.SetParameter("serviceDisableTarget", "yes");
  }
  if (command == nullptr) return {};
  parameters.SetParameter("snapshotId", std::to_string(snapshot->GetId()));
  ConsoleCommandResult result;
  if (plugin->RunConsoleCommand(server_, device_.Get(), command, &parameters, &result) != 0) return {};
  return parameters.GetParameter("newTargetName");
}

// The wizard starts even when the server information or the device can't be had: the memory size
// or the paths are then passed as empty strings.
std::string SnapShotManagerDialog::MountDeduplicatedSnapshot(const SharedPtr<SnapShot>& snapshot) {
  std::string ram;
  CLVResponse information;
  // Two separate checks: zero means the call itself went through, IsOK that the server accepted
  // the request. The reply's XML is parsed only when both hold.
  if (LumivaneFacade::GetServerInformation(server_, &information, 0) == 0 && information.IsOK()) {
    xml::XmlDocument document;
    document.Create();
    if (document.LoadXml(information.GetXmlText())) ram = document.GetChild("response").GetChildText("RAMAvailable", "");
  }
  std::string dataPath, bitmapPath, metadataPath;
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server_);
  const SharedPtr<Device> device = connection.Get() != nullptr ? connection->FindDeviceById(deviceId_) : SharedPtr<Device>();
  if (device.Get() != nullptr) {
    dataPath = ParameterIgnoringCase(*device, "DataPath");
    bitmapPath = ParameterIgnoringCase(*device, "BitmapPath");
    metadataPath = ParameterIgnoringCase(*device, "MetadataPath");
  }
  WizardAddDeviceSettings settings;
  // Both kinds share the data path, offset and timestamp set further down; they differ in the
  // wizard's name and in whether a bitmap or a metadata path is passed. MountSnapshot brings only
  // 11122 and 11125 here, so the other branch means 11125.
  if (kind_ == kDeduplicatedKind) {
    settings.SetWizardName("WzDDDisk_MOUNT_FROM_SNAPSHOT");
    settings.SetParameter("BitmapPath", bitmapPath);
  } else {
    settings.SetWizardName("WzDDDisk_MOUNT_DD_EX_FROM_SNAPSHOT");
    settings.SetParameter("MetadataPath", metadataPath);
  }
  settings.SetParameter("DataPath", dataPath);
  settings.SetParameter("SnapshotOffset", snapshot->GetOffset());
  settings.SetParameter("SnapshotTimestamp", snapshot->GetTimestamp());
  settings.SetParameter("AvailableRAMSize", ram);
  PagesOff(settings);
  return RunAddDevice(server_, std::move(settings));
}

std::string SnapShotManagerDialog::MountLogStructuredSnapshot(const SharedPtr<SnapShot>& snapshot,
                                                              const SharedPtr<Device>& given) {
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server_);
  if (connection.Get() == nullptr) return {};
  // A device passed by the caller takes precedence over the lookup by id. MountSnapshot passes
  // none, and the connection is required in either case.
  const SharedPtr<Device> device = given.Get() != nullptr ? given : connection->FindDeviceById(deviceId_);
  if (device.Get() == nullptr) return {};
  WizardAddDeviceSettings settings;
  settings.SetParameter("DataPath", device->GetParameter("DataPath"));
  // The wizard's "SnapshotID" takes the snapshot's offset, not its numeric id, as the module's
  // deletion does for log-structured devices.
  settings.SetParameter("SnapshotID", snapshot->GetOffset());
  settings.SetParameter("HostID", server_.GetText());
  settings.SetParameter("PhySectorSize", device->GetParameter("PhySectorSize"));
  settings.SetParameter("SectorSize", device->GetParameter("SectorSize"));
  settings.SetWizardName("WzDDDisk_MOUNT_LSFS_FROM_SNAPSHOT");
  PagesOff(settings);
  return RunAddDevice(server_, std::move(settings));
}

std::string SnapShotManagerDialog::ClonePath(const std::string& fileName, const std::string& devicePath) {
  std::string path;
  // The search starts at the second character, so a name whose only separator is its first
  // character still counts as bare.
  if (fileName.find_first_of(":\\", 1) != std::string::npos) {
    std::vector<std::string> parts;
    SplitString(fileName, parts, "\\");
    for (std::string& part : parts) {
      // In "C:" the colon is the last character, so removing that one leaves "C" as a folder name.
      const size_t colon = part.find(':');
      if (colon != std::string::npos && colon > 0) part.pop_back();
      path += part + "\\";
    }
    if (!path.empty()) path.pop_back();
  } else if (!devicePath.empty()) {
    std::vector<std::string> parts;
    SplitString(devicePath, parts, "\\");
    // Skips the first part and the file name at the end: "s1.rez" with the device path
    // "C:\Images\disk.img" gives "Snapshots\Images\s1.rez". Writing the bound as `i + 1 < size`
    // keeps the unsigned arithmetic from wrapping when there are no parts.
    for (size_t i = 1; i + 1 < parts.size(); ++i) path += parts[i] + "\\";
    path += fileName;
  }
  return "Snapshots\\" + path;
}

std::string SnapShotManagerDialog::CloneImageBasedSnapshot(const SharedPtr<SnapShot>& snapshot) {
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server_);
  const SharedPtr<Device> device = connection.Get() != nullptr ? connection->FindDeviceById(deviceId_) : SharedPtr<Device>();
  // The device serves only for its file path, which ClonePath reads when the snapshot's file name
  // is bare.
  const std::string path = ClonePath(snapshot->GetFileName(), device.Get() != nullptr ? device->GetFilePath() : "");
  WizardAddDeviceSettings settings;
  // The server's devices the wizard starts with: its clone steps and the image on the copy.
  settings.AddDevice("REZ", "REZ", "stepCreateFullClone");
  settings.AddDevice("REZ", "REZ", "stepCreateLinkedClone");
  settings.AddDevice("Image File", "Image File", "stepCreateImageOnCDP");
  // One path goes in under three names; keep them equal when changing how it is built.
  settings.SetParameter("CopyToIBVolume", path);
  settings.SetParameter("Clone", path);
  settings.SetParameter("fileName1", path);
  PagesOff(settings);
  return RunAddDevice(server_, std::move(settings));
}

void SnapShotManagerDialog::ShowSchedulerSettings() {
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server_);
  if (connection.Get() == nullptr || device_.Get() == nullptr) return;
  IPlugin* plugin = GetPluginsManager().FindPluginForDevice(*device_);
  // A command is non-null only when the plug-in is, so the check below covers both. Unlike
  // mounting, there is no fallback to the module number, and the command's outcome isn't read.
  IConsoleCommand* command = plugin != nullptr ? plugin->GetConsoleCommand("cmdSchedulerSettings") : nullptr;
  if (command != nullptr) plugin->RunConsoleCommand(server_, device_.Get(), command, nullptr, nullptr);
}
