#include "console/plugins/mirror/full_synchronisation.h"

#include "console/controller/console_front_controller.h"
#include "console/dialogs/replication/synchronize_dialog.h"
#include "console/model/device_interfaces.h"
#include "console/model/snapshot.h"
#include "console/dialogs/replication/snapshot_mount.h"
#include "console/plugins/named_commands/server_command.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/command_builder.h"
#include "control_client/response.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/window/messages.h"

namespace GenericPluginExtensions::HA {
namespace {

constexpr char kNotSynchronised[] = "3";

std::string Partner(const IDevice& device, int partner, const char* name) {
  return device.GetParameter("ha_partner_node" + std::to_string(partner) + "_" + name);
}

bool IsTrue(const std::string& text) {
  return EqualsIgnoringCase(text, "true") || text == "1" || EqualsIgnoringCase(text, "yes");
}

std::string Text(const char* key) { return GetLocalizationManager().GetText(key); }

bool Agrees(const char* question) {
  return GetNotificationManager().AskYesNoEx("", Text(question), "", nullptr) == ui::id::kYes;
}

// Sends the command behind the wait dialog and shows a refusal.
void Send(const HostID& server, const LVCommandBuilder& command, const char* resultKey) {
  CLVResponse reply;
  reply.SetResultKey(resultKey);
  if (NamedCommands::Send(server, command, Text("IDS_WAIT_DIALOG_WAIT_PLEASE"), reply) ==
      NamedCommands::Outcome::kRefused) {
    GetNotificationManager().ShowError("", reply.GetDescription(), nullptr);
  }
}

LVCommandBuilder& ForDevice(LVCommandBuilder& command, const IDevice& device) {
  command.AddParam("deviceID", device.GetDeviceId());
  return command;
}

// The device's snapshots; none when the server did not give them.
SharedPtr<SnapShotsTree> ReadSnapshots(const HostID& server, const IDevice& device) {
  SharedPtr<SnapShotsTree> snapshots;
  if (ConsoleFrontController* controller = GetFrontController()) {
    controller->GetSnapshotsInfo(server, device.GetDeviceId(), "Duplane", snapshots, false, false);
  }
  return snapshots.Get() != nullptr ? snapshots : SharedPtr<SnapShotsTree>(new SnapShotsTree());
}

// An asynchronous partner as the source: it must offer a mounted snapshot to start from. False
// when the user declined or the mount failed.
bool PrepareAsynchronousSource(const HostID& server, IDevice& device, const SyncSource& source) {
  if (!Agrees("IDS_MSG_WRN_SYNC_FROM_PARTNER_LAST_SNAPSHOT")) return false;
  if (device.GetParameter("storage").rfind("Vorlanset", 0) != 0 || source.frozenOnSnapshot) return true;
  const SharedPtr<SnapShotsTree> snapshots = ReadSnapshots(server, device);
  const auto& roots = snapshots->GetRoots();
  if (roots.empty()) return Agrees("IDS_MSG_QUEST_NEW_NODE_SYNC_FROM_LAST_DATA");
  if (!Agrees("IDS_MSG_ERR_SYNC_FROM_PARTNER_WHICH_DOESNT_HAVE_MOUNTED_SHANPSHOT")) return false;
  return MountSnapshot(server, device, static_cast<uint64_t>(roots.back()->GetId())) == 0;
}

}  // namespace

std::vector<std::pair<std::string, SyncSource>> SyncSourcesToChoose(const IDevice& device) {
  std::vector<std::pair<std::string, SyncSource>> sources;
  const unsigned count = NamedCommands::LeadingNumber(device.GetParameter("ha_partner_nodes_count"));
  if (count != 1 && count != 2) return sources;
  if (device.GetParameter("ha_synch_status") != kNotSynchronised) return sources;
  for (int partner = 1; partner <= static_cast<int>(count); ++partner) {
    if (Partner(device, partner, "sync_status") != kNotSynchronised) return {};
  }
  for (int partner = 1; partner <= static_cast<int>(count); ++partner) {
    SyncSource source;
    source.targetName = Partner(device, partner, "target_name");
    source.asynchronous = Partner(device, partner, "type") == "2";
    std::string shown = source.targetName;
    if (source.asynchronous) {
      shown += "(" + Text("IDS_HA_DEVICE_PARTNER_MODE_PROP_ASYNCHRONOUS") + ")";
      source.frozenOnSnapshot = IsTrue(Partner(device, partner, "tracker_frozen")) &&
                                !Partner(device, partner, "tracker_mount_snapshot").empty();
    }
    sources.emplace_back(std::move(shown), std::move(source));
  }
  return sources;
}

void RunFullSynchronisation(const HostID& server, IDevice& device) {
  const std::vector<std::pair<std::string, SyncSource>> sources = SyncSourcesToChoose(device);
  if (sources.empty()) {
    LVCommandBuilder command("fullSyncImageWithHAPartner");
    Send(server, ForDevice(command, device), "Synchronize");
    return;
  }
  SynchronizeDialog choice;
  std::map<std::string, SyncSource> byShownName;
  for (const auto& [shown, source] : sources) {
    choice.AddEntry(shown);
    byShownName.emplace(shown, source);
  }
  if (choice.DoModal() != ui::id::kOk) return;
  const auto chosen = byShownName.find(choice.GetResult());
  if (chosen == byShownName.end()) return;
  const SyncSource& source = chosen->second;

  if (source.asynchronous || device.GetParameter("ha_node_type") == "2") {
    if (source.asynchronous) {
      if (!PrepareAsynchronousSource(server, device, source)) return;
    } else {
      if (ReadSnapshots(server, device)->GetRoots().empty()) {
        GetNotificationManager().ShowError("", Text("IDS_MSG_ERR_SYNC_FROM_PARTNER_WHICH_DOESNT_HAVE_SNAPSHOTS"),
                                           nullptr);
        return;
      }
    }
    LVCommandBuilder command("syncDuplanesFrom");
    ForDevice(command, device).AddParam("SynchType", "1");
    command.AddParam("TargetName", source.targetName);
    Send(server, command, "Synchronize");
    return;
  }
  if (!EqualsIgnoringCase(source.targetName, device.GetTargetName())) {
    LVCommandBuilder command("restoreHAPartnerNode");
    ForDevice(command, device).AddParam("partnetTargetName", source.targetName);
    Send(server, command, "RestorePartnerNode");
  } else {
    LVCommandBuilder command("restoreCurrentHANode");
    Send(server, ForDevice(command, device), "RestoreCurrentNode");
  }
}

}  // namespace GenericPluginExtensions::HA
