// The add-device wizard and its quick form, run for the controller's callers: the console must
// have a plug-in that creates devices, the wizard runs modally with the exclusive access held
// when it was free, and the created device's target (or the device itself) is handed back after
// the server's targets and devices were read again.
#include <memory>
#include <string>
#include <utility>

#include "console/controller/console_front_controller.h"
#include "console/controller/device_wizards.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/controller/exclusive_access_if_free.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/update_manager.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/plugins/loader/unknown_plugin.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "foundation/delegates/plugin_info.h"
#include "platform/ui/window/messages.h"

namespace {

// Where the quick form differs from the full one.
struct AddDeviceForm {
  bool quick;                // the quick form of the wizard
  bool zeroIsCancel;         // a wizard closed without a button counts as cancelled
  bool nameFromDevice;       // an empty "DeviceName" falls back to the context's device
  bool storeName;            // the settings get the name as "DeviceName"
  bool missingDeviceIsNone;  // a device the refreshed list lacks means nothing was created
};
constexpr AddDeviceForm kFullForm{false, true, true, true, false};
constexpr AddDeviceForm kQuickForm{true, false, false, false, true};

// The console has a plug-in that creates devices: any but the built-in one for unknown devices.
bool HasDevicePlugins() {
  const PluginsManager& plugins = GetPluginsManager();
  const int count = plugins.GetPluginCount();
  if (count == 0) return false;
  return count > 1 || static_cast<unsigned>(plugins.GetPluginInfo(0)->GetModuleId()) != GetUnknownPluginId();
}

void ShowNoPlugins(NotificationManager& notifications) {
  const LocalizationManager& texts = GetLocalizationManager();
  notifications.ShowErrorEx("", texts.GetText("IDS_ERR_MSG_ADD_TARGET_DENY_BC_NO_PLUGINS_FOUND"),
                            texts.GetText("IDS_ERR_MSG_ADD_TARGET_DENY_BC_NO_PLUGINS_FOUND_DESCRIPTION"), false,
                            nullptr);
}

int RunAddDeviceForm(ConsoleFrontController& controller, IDeviceWizards* wizards, const HostID& server,
                     std::string& target, const SharedPtr<WizardAddDeviceSettings>& settings,
                     const AddDeviceForm& form) {
  const ExclusiveAccessIfFree access(controller);
  if (!HasDevicePlugins()) {
    ShowNoPlugins(controller.GetNotificationManager());
    return -1;
  }
  if (wizards == nullptr) return -1;
  const std::unique_ptr<IDeviceWizard> wizard =
      form.quick ? wizards->MakeFastAddDevice(server, settings) : wizards->MakeAddDevice(server, settings);
  const int button = wizard->DoModal();
  if (button == ui::id::kCancel || (form.zeroIsCancel && button == 0)) return -1;

  std::string name = wizard->GetParameterValue("DeviceName");
  if (name.empty() && form.nameFromDevice && wizard->GetDevice().Get() != nullptr) {
    name = wizard->GetDevice()->GetDeviceName();
  }
  if (name.empty()) return -1;

  GetUpdateManager().SetUpdateRequired(server.GetValueText());
  controller.RefreshTargetsAndDevices(server);
  if (form.storeName && settings.Get() != nullptr) settings->SetParameter("DeviceName", name);

  const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server);
  const SharedPtr<Device> device =
      connection.Get() != nullptr ? connection->FindDeviceByName(name) : SharedPtr<Device>();
  if (device.Get() == nullptr && form.missingDeviceIsNone) return -1;
  if (device.Get() != nullptr) target = device->GetTargetName();
  if (!target.empty()) return 0;
  if (device.Get() != nullptr) target = device->GetDeviceName();
  return 1;
}

}  // namespace

int ConsoleFrontController::AddDevice(const HostID& server, std::string& target,
                                      const SharedPtr<WizardAddDeviceSettings>& settings) {
  return RunAddDeviceForm(*this, deviceWizards_, server, target, settings, kFullForm);
}

int ConsoleFrontController::AddDevice(const HostID& server, std::string& target, WizardAddDeviceSettings settings) {
  return AddDevice(server, target, SharedPtr<WizardAddDeviceSettings>(new WizardAddDeviceSettings(std::move(settings))));
}

int ConsoleFrontController::FastAddDevice(const HostID& server, std::string& target,
                                          const SharedPtr<WizardAddDeviceSettings>& settings) {
  return RunAddDeviceForm(*this, deviceWizards_, server, target, settings, kQuickForm);
}
