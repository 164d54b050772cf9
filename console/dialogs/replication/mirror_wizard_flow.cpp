// Add Replica: the replication manager pauses its refresh, takes a copy of its node model,
// gathers the mirror wizard's parameters from it, from the console's model of the server and
// from the device (two steps ask the partners' servers behind wait dialogs), runs the wizard
// through the controller's add-device operation and then follows the server again.
#include <memory>

#include "console/controller/console_front_controller.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/controller/wait_dialogs/generic_wait_dlg.h"
#include "console/dialogs/replication/mirror_wizard_nodes.h"
#include "console/dialogs/replication/mirror_wizard_parameters.h"
#include "console/dialogs/replication/partner_refresh.h"
#include "console/dialogs/replication/replication_manager_dialog.h"
#include "console/dialogs/replication/snapshot_mount.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/device.h"
#include "console/model/snapshot.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "platform/os/sync.h"
#include "platform/ui/window/messages.h"

namespace {

constexpr char kMirrorWizard[] = "WzHA_SWITCH_PARTNER";

std::string Text(const char* key) { return GetLocalizationManager().GetText(key); }

bool StartsWithIgnoringCase(const std::string& text, const char* prefix) {
  const std::string_view start(prefix);
  return text.size() >= start.size() && EqualsIgnoringCase(std::string_view(text).substr(0, start.size()), start);
}

// The node values that the wizard gets in ";"-separated chains and lists: one holding a ";"
// would be read as two entries and shift every entry after it onto the wrong node.
constexpr const char* kChainedProperties[] = {
    "host_name", "target_name", "node_type", "node_priority", "auth_chap_type", "auth_chap_login",
    "auth_chap_password", "auth_mutual_chap_name", "auth_mutual_chap_secret"};

// The first chained value holding ";": the property's name and the node's id; false when none.
bool FindSeparatorInValues(const MirrorWizardNodes& model, std::string& property, std::string& node) {
  std::vector<std::string> ids{model.localNodeId};
  for (const auto& [id, target] : model.partnerTargets) ids.push_back(id);
  for (const std::string& id : ids) {
    for (const char* key : kChainedProperties) {
      if (model.nodes.GetNodeProperty(id, key).find(';') == std::string::npos) continue;
      property = key;
      node = id;
      return true;
    }
  }
  return false;
}

}  // namespace

void ReplicationManagerDialog::RunMirrorWizard() {
  PauseRefresh(true);
  // Every stop resumes the refresh and forgets the copy.
  struct EndOfRun {
    ReplicationManagerDialog& dialog;
    ~EndOfRun() {
      dialog.wizardNodes_.reset();
      dialog.PauseRefresh(false);
    }
  } end{*this};
  NotificationManager& notifications = GetNotificationManager();
  if (!ArePartnerLinksValid()) {
    notifications.ShowError("", Text("IDS_MSG_PARTNER_NODES_NOT_ACTIVE"), this);
    return;
  }
  if (device_.Get() == nullptr) return;
  wizardNodes_ = std::make_unique<MirrorWizardNodes>(
      MirrorWizardNodes{server_, device_->GetDeviceId(), device_->GetTargetName(), nodes_.Copy(), partnerTargets_, nodeId_, {}});
  MirrorWizardNodes& model = *wizardNodes_;
  if (std::string property, node; FindSeparatorInValues(model, property, node)) {
    // The value itself may be a secret: the message names only where it is.
    notifications.ShowError("", GetLocalizationManager().FormatText("IDS_MSG_ERR_PARTNER_VALUE_HOLDS_SEPARATOR", property, node),
                            this);
    return;
  }

  const SharedPtr<WizardAddDeviceSettings> settings(new WizardAddDeviceSettings());
  settings->SetWizardName(kMirrorWizard);
  settings->showDeviceGroupPage = false;
  settings->showTargetNamePage = false;
  settings->showDevicePages = false;
  settings->showSelectTargetPage = false;
  settings->title = Text("IDS_WIZARD_MANAGEMENT_HA_NODES_TITLE");
  settings->contextDevice = device_;

  MirrorWizardParameters parameters(model, device_, *settings);
  parameters.FindTarget();
  parameters.SetDeviceParameters();
  // The window's own model keeps the host name the local node was given.
  nodes_.SetHostName(nodeId_, model.nodes.GetHostName(model.localNodeId));
  if (!parameters.SetStorageNames()) return;

  std::string synchronous, asynchronous, heartbeat;
  {
    GenericWaitDlg wait(Text("IDS_RM_GET_PARTNER_INTERFACES"), ui::Window::GetActiveWindow());
    wait.AddDelegate([&] { CollectNodeChannelsStep(synchronous, asynchronous, heartbeat); }, "");
    wait.DoModal();
  }
  parameters.SetChannels(synchronous, asynchronous, heartbeat);
  parameters.SetStorageType();
  parameters.SetNodeChains();
  // Checked after the channels were gathered, every partner must still answer: one lost
  // meanwhile stops the flow here instead of going into the wizard.
  if (std::string error; !ResolvePartnerControlInterfaces(settings, error)) {
    notifications.ShowError("", error, this);
    return;
  }
  parameters.SetPriorities(NextNodePriority(model.nodes, model.partnerTargets, model.localNodeId));
  parameters.SetSectorSizes();
  parameters.SetNodeListsAndInquiry();
  if (!ChooseSynchronisationSource(*settings)) return;
  parameters.SetNodeCounts();

  ConsoleFrontController* controller = GetFrontController();
  // The wait at the end is for a refresh shown after the wizard, not one shown before it.
  refresh_->refreshed().Reset();
  std::string created;
  if (controller != nullptr && controller->AddDevice(server_, created, settings) != -1) {
    if (const std::string name = settings->GetParameter("DeviceName"); !name.empty()) deviceName_ = name;
    if (!created.empty()) {
      ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
      const std::string key = server_.GetValueText();
      SharedPtr<Group> group;
      if (const SharedPtr<ConnectionsGroupsManager::Groups> listed = groups.GetTargetGroups(key); listed.Get() != nullptr) {
        for (const SharedPtr<Group>& each : *listed) {
          if (groups.IsTargetInGroup(key, each, created)) {
            group = each;
            break;
          }
        }
      }
      groups.AddTargetToGroup(key, group, created);
      controller->RefreshHostAndSelectTarget(server_, created);
    }
  }
  RefreshNow();
  PauseRefresh(false);
  // A server lost meanwhile was reported by the refresh: no refresh will come to wait for.
  if (LumivaneFacade::IsConnected(server_)) WaitForRefresh();
}

bool ReplicationManagerDialog::ChooseSynchronisationSource(WizardAddDeviceSettings& settings) {
  settings.SetParameter("_sendSyncFromCmd", "true");
  settings.SetParameter("_sendRestoreCmd", "false");
  const MirrorWizardNodes& model = *wizardNodes_;
  if (model.nodes.GetNodeType(model.localNodeId) != "2") return true;
  for (const auto& [id, target] : model.partnerTargets) {
    if (EqualsIgnoringCase(id, model.localNodeId)) continue;
    if (model.nodes.GetNodeType(id) == "1" && model.nodes.GetSyncStatus(id) == "1") {
      settings.SetParameter("_synchSourceTarget", model.nodes.GetTargetName(id));
      return true;
    }
  }
  if (ParseBool(device_->GetParameter("ha_tracker_frozen"), false) &&
      !device_->GetParameter("ha_tracker_mount_snapshot").empty()) {
    return true;
  }
  SharedPtr<SnapShotsTree> tree;
  if (ConsoleFrontController* controller = GetFrontController()) {
    controller->GetSnapshotsInfo(server_, device_->GetDeviceId(), "Duplane", tree, false, false);
  }
  const std::vector<SharedPtr<SnapShot>> none;
  const std::vector<SharedPtr<SnapShot>>& snapshots = tree.Get() != nullptr ? tree->GetRoots() : none;
  const std::string storage = device_->GetParameter("storage");
  NotificationManager& notifications = GetNotificationManager();
  const auto agrees = [&](const char* question) {
    return notifications.AskYesNoEx("", Text(question), "", nullptr) == ui::id::kYes;
  };
  const bool imageStorage = StartsWithIgnoringCase(storage, "Vorlanset");
  if (!imageStorage && !StartsWithIgnoringCase(storage, "lsfs")) return true;
  if (snapshots.empty()) {
    // The refresh runs again while the user answers, and through the wizard after Yes.
    PauseRefresh(false);
    return agrees("IDS_MSG_QUEST_NEW_NODE_SYNC_FROM_LAST_DATA");
  }
  if (!imageStorage) return agrees("IDS_MSG_QUEST_NEW_NODE_SYNC_FROM_LAST_SNAPSHOT");
  if (!agrees("IDS_MSG_QUEST_NODE_DOESNT_HAVE_MOUNTED_SHANPSHOT_MOUNT_LAST")) return false;
  return GenericPluginExtensions::HA::MountSnapshot(server_, *device_, static_cast<uint64_t>(snapshots.back()->GetId())) == 0;
}
