// Removal of devices: one device with, on request, its storage chain and its target; the
// device of the tree's selection; every device of a target; several devices of one server.
#include <set>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/exclusive_access_if_free.h"
#include "console/controller/operations/removals/removal_support.h"
#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/target.h"
#include "console/model/update_manager.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/os/clock.h"
#include "platform/ui/window/messages.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"

using removal_support::Text;

namespace {

// The answers of the question about a mirrored device's removal.
constexpr int kRemoveWholeMirror = 30;
constexpr int kRemoveThisNode = 31;
// How long the node its partners dropped is given to take its device away: 40 looks, 250 ms
// apart.
constexpr int kLeaveLooks = 40;
constexpr unsigned kLeavePauseMs = 250;

// Whether `server` no longer lists `device`, looking again for a while.
bool LeftByItself(ConsoleFrontController& controller, const HostID& server, const Device& device) {
  for (int look = 0; look < kLeaveLooks; ++look) {
    if (controller.GetDevices(server, 0, device.GetDeviceName()).empty()) return true;
    os::Sleep(kLeavePauseMs);
  }
  return false;
}

}  // namespace

bool ConsoleFrontController::DetachDevice(const HostID& server, const Device& device) {
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  if (connection.Get() == nullptr) return true;
  const SharedPtr<Target> target = connection->FindTarget(device.GetTargetName());
  if (target.Get() == nullptr) return true;
  CLVResponse reply;
  if (!Delivered(server, LumivaneFacade::RemoveDeviceFromTarget(server, &reply, target->GetTargetId(),
                                                                device.GetDeviceName(), 0))) {
    return false;
  }
  if (!reply.IsSucceeded() || !reply.IsOK()) {
    // A target without an alias is named by its name, as its row shows it.
    const std::string& shown = target->GetAlias().empty() ? target->GetName() : target->GetAlias();
    removal_support::ShowRefusal(
        GetLocalizationManager().FormatText("IDS_ERR_MSG_DETACH_DEVICE_FAILED", device.GetDeviceName(), shown), reply);
    return false;
  }
  return true;
}

bool ConsoleFrontController::RemoveDevice(HostID server, SharedPtr<Device> device, bool forceTarget, bool removeTarget,
                                          bool removeStorageChain, bool* stop) {
  const ExclusiveAccessIfFree access(*this);
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  if (connection.Get() == nullptr || device.Get() == nullptr) return true;

  if (IPlugin* plugin = GetPluginsManager().FindPluginByModuleID(device->GetModuleId())) {
    bool permitted = false;
    std::string reason;
    plugin->CanRemoveDevice(server.GetValueText(), device->GetDeviceId(), device->GetTargetName(),
                            device->GetDeviceType(), permitted, reason);
    if (!permitted) {
      GetNotificationManager().ShowErrorEx(
          "", GetLocalizationManager().FormatText("IDS_MSG_ERR_DEVICE_CANNOT_BE_REMOVED", device->GetDeviceName()),
          reason, false, nullptr);
      return false;
    }
  }
  // A mirrored device with partners: the whole mirror, or this server's node alone; either way
  // the partners are dealt with first, so that none is left holding a half that serves nobody.
  if (removal_support::IsMirrored(*device) && StrToInt(device->GetParameter("ha_partner_nodes_count"), 0) > 0) {
    const LocalizationManager& texts = GetLocalizationManager();
    const int answer = GetNotificationManager().AskWithButtons(
        Text("IDS_CONSOLE_PAGE_DEVICES_MSG_HEADER_REMOVE_DEVICE"),
        texts.FormatText("IDS_MSG_QUESTION_REMOVE_MIRROR", device->GetDeviceName()), "",
        texts.GetText("IDS_MSG_REMOVE_MIRROR_BUTTON_WHOLE"), texts.GetText("IDS_MSG_REMOVE_MIRROR_BUTTON_THIS_SERVER"),
        texts.GetText("IDS_MSG_REMOVE_MIRROR_BUTTON_CANCEL"), removal_support::MainWindow(*this));
    if (answer != kRemoveWholeMirror && answer != kRemoveThisNode) return false;
    if (!RemoveMirrorPartners(server, *device, answer == kRemoveWholeMirror ? MirrorRemoval::kWholeMirror
                                                                           : MirrorRemoval::kThisServer,
                              removeTarget)) {
      return false;
    }
    // A node its partners dropped takes its device away itself, and its target with it, once
    // the partners' notice reaches it: what is gone is not removed again.
    if (answer == kRemoveThisNode && LeftByItself(*this, server, *device)) {
      if (removeTarget && !GetTargets(server, 0, device->GetTargetName()).empty()) {
        if (const SharedPtr<Target> target = connection->FindTarget(device->GetTargetName()); target.Get() != nullptr) {
          CLVResponse removed;
          LumivaneFacade::Remove(server, &removed, target->GetTargetId(), forceTarget);
        }
      }
      GetUpdateManager().SetUpdateRequired(server.GetValueText());
      RefreshHost(server, true);
      RebuildTree();
      return true;
    }
  }
  if (device->GetDeviceType().find("SPTI") != std::string::npos) SetPendingDeviceRescan();
  // A target the server would not take the device off is not the device's target as the server
  // knows it (another console moved the device meanwhile): it is left alone, with whatever it
  // holds now.
  const bool detached = device->GetTargetName().empty() || DetachDevice(server, *device);

  CLVResponse reply;
  if (!removal_support::RunBehindWait(*this, server, reply, removal_support::RemoveCommand(device->GetDeviceId(), true),
                                      "IDS_DLG_DESC_REMOVING_DEVICE_PLEASE_WAIT")) {
    OnHostLoseConnection(server, true, 0);
    if (stop != nullptr) *stop = true;
    return false;
  }
  if (!reply.IsOK()) {
    removal_support::ShowRefusal(
        GetLocalizationManager().FormatText("IDS_ERR_MSG_REMOVE_DEVICE_FAILED", device->GetDeviceName()), reply);
    return false;
  }

  if (removeStorageChain) {
    // Device by device down the "storage" names, each seen once (a chain that names a device
    // again ends there), ending at a name no device has or at the first removal that fails.
    std::set<std::string> visited{LowerCaseAscii(device->GetDeviceName())};
    std::string next = device->GetStorage();
    while (!next.empty() && visited.insert(LowerCaseAscii(next)).second) {
      // The list after the removal before: each removal refreshes the server.
      const SharedPtr<Device> child = connection->FindDevice(next);
      if (child.Get() == nullptr) break;
      next = child->GetStorage();
      if (!RemoveDevice(server, child, true, false, false, stop)) {
        if (stop != nullptr && *stop) return false;
        break;
      }
    }
  }

  if (removeTarget && detached) {
    if (const SharedPtr<Target> target = connection->FindTarget(device->GetTargetName()); target.Get() != nullptr) {
      CLVResponse removed;
      if (LumivaneFacade::Remove(server, &removed, target->GetTargetId(), forceTarget) != 0) {
        OnHostLoseConnection(server, true, 0);
        return false;
      }
      // Its permissions and partner rules go only with a target the server removed.
      if (removed.IsOK() && removed.IsSucceeded()) {
        RemovePartnerConnectionRule(connection, target);
        RemoveTargetPermissions(&server, target);
      } else {
        removal_support::ShowRefusal(
            GetLocalizationManager().FormatText("IDS_ERR_MSG_REMOVE_TARGET_FAILED", target->GetName()), removed);
      }
    }
  }

  GetUpdateManager().SetUpdateRequired(server.GetValueText());
  RefreshHost(server, true);
  RebuildTree();
  return true;
}

void ConsoleFrontController::RemoveSelectedDevice(bool forceTarget) {
  IConsoleTreeViewController* tree = GetTreeViewController();
  const SharedPtr<SnapinItem> item = tree != nullptr ? tree->GetSelectedItem() : SharedPtr<SnapinItem>();
  if (item.Get() == nullptr || item->GetDevice().Get() == nullptr) return;
  const SharedPtr<Device> device = item->GetDevice();
  const int answer = GetNotificationManager().AskYesNo(
      Text("IDS_CONSOLE_PAGE_DEVICES_MSG_HEADER_REMOVE_DEVICE"),
      GetLocalizationManager().FormatText("IDS_MSG_QUESTION_REMOVE_DEVICE", device->GetDeviceName()),
      removal_support::MainWindow(*this));
  if (answer != ui::id::kYes) return;
  RemoveDevice(item->GetHostID(), device, forceTarget, false, false, nullptr);
}

bool ConsoleFrontController::RemoveTargetDevices(const HostID& server, const SharedPtr<Target>& target,
                                                 bool forceTarget) {
  if (target.Get() == nullptr) return true;
  const Target::Devices devices = *target->GetDevices();
  for (const SharedPtr<Device>& device : devices) {
    bool stop = false;
    RemoveDevice(server, device, forceTarget, false, true, &stop);
    if (stop) return false;
  }
  return true;
}

void ConsoleFrontController::RemoveDevices(const HostID& server, const std::vector<SharedPtr<Device>>* devices,
                                           bool forceTarget) {
  if (devices == nullptr || GetConnectionsStorage().FindConnection(server).Get() == nullptr) return;
  const int answer = GetNotificationManager().AskYesNo(
      Text("IDS_CONSOLE_PAGE_DEVICES_MSG_HEADER_REMOVE_DEVICE"),
      GetLocalizationManager().FormatText("IDS_MSG_QUESTION_REMOVE_GROUP_SELECTED_DEVICES",
                                          std::to_string(devices->size())),
      removal_support::MainWindow(*this));
  if (answer != ui::id::kYes) return;
  for (const SharedPtr<Device>& device : *devices) {
    if (device.Get() == nullptr) continue;
    bool stop = false;
    if (!RemoveDevice(server, device, forceTarget, true, false, &stop) && stop) return;
  }
}
