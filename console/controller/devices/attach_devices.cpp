// Attaching devices to targets: through the attach-device wizard (one device, a new or an
// existing target) and through a target's mount dialog, which sends the target's whole device
// list with the chosen devices added.
#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/device_wizards.h"
#include "console/model/cluster.h"
#include "console/model/clusters_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/target.h"
#include "console/model/update_manager.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/text/text_lists.h"
#include "platform/ui/window/messages.h"

namespace {

// The target's devices, each name followed by ",", then the dialog's choice as it stands. The
// names are the server's own list of the target's devices, in the order of their LUNs: the
// console links a device to one target only and leaves out devices of types it does not admit,
// so the target's device records may lack a device it exports, which the list sent would take
// off the target.
std::string DeviceListWithChosen(const Target& target, const std::string& chosen) {
  std::vector<std::string> names;
  SplitString(target.GetDevicesText(), names, ",");
  std::string text;
  for (const std::string& name : names) {
    if (!name.empty()) text.append(name).append(",");
  }
  return text.append(chosen);
}

}  // namespace

std::string ConsoleFrontController::RunAttachDeviceWizard(const HostID& server, const SharedPtr<Device>& device,
                                                          const SharedPtr<WizardAddDeviceSettings>& settings) {
  if (deviceWizards_ == nullptr) return {};
  const auto wizard = deviceWizards_->MakeAttachDevice(server, device, settings);
  if (wizard->DoModal() == ui::id::kCancel) return {};
  RefreshTargetsAndDevices(server);
  return wizard->GetResultText();
}

void ConsoleFrontController::AttachDevicesToTarget(const HostID& server, const SharedPtr<Target>& target) {
  if (target.Get() == nullptr || deviceWizards_ == nullptr) return;
  const auto dialog = deviceWizards_->MakeMountDevices(server, target);
  if (dialog->DoModal() != ui::id::kOk) return;

  // The list sent replaces the target's, and the dialog may have stayed open while another
  // console changed the target: it is made from what the server holds now, so no device attached
  // meanwhile leaves the target, and a target removed meanwhile is not made again (without its
  // access rules).
  if (!RefreshTargetsAndDevices(server)) return;
  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  const SharedPtr<Target> current =
      connection.Get() != nullptr ? connection->FindTarget(target->GetTargetName()) : SharedPtr<Target>();
  CLVResponse reply;
  if (current.Get() != nullptr) {
    // A transport failure is the lost connection's to report; the refresh below then finds the
    // server disconnected and reads nothing.
    Delivered(server, LumivaneFacade::RedefineTarget(server, &reply, current->GetTargetName(), current->GetAlias(),
                                                     current->IsClustered(),
                                                     DeviceListWithChosen(*current, dialog->GetSelectedDevicesText()), 0));
  }
  if (current.Get() == nullptr || !reply.IsSucceeded() || !reply.IsOK()) {
    GetNotificationManager().ShowErrorEx(
        "", GetLocalizationManager().FormatText("IDS_ERR_MSG_ATTACH_DEVICE_FAILED", target->GetAlias()),
        reply.GetDescription(), false, nullptr);
  }
  GetUpdateManager().SetUpdateRequired(server.GetValueText());
  RefreshHost(server, true);
  if (IConsoleTreeViewController* tree = GetTreeViewController()) {
    tree->UpdateHostItem(server);
    if (const SharedPtr<Cluster> cluster = GetClustersStorage().FindClusterByHost(server); cluster.Get() != nullptr) {
      tree->UpdateClusterHostItem(cluster, server);
    }
  }
}
