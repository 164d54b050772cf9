/*
 * Presents the devices folder of a server and runs its three commands. Adding a device runs a
 * wizard through the front controller and hands the outcome to ShowNewDevice, while the refresh
 * takes its device from the page on view.
 */
#include "console/tree/snapin_devices_folder.h"

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/services/localization/localization_manager.h"
#include "console/tree/item_menus.h"
#include "console/tree/new_device_target.h"
#include "platform/ui/images/image.h"
#include "platform/ui/menu/menu.h"

SnapinDevices::SnapinDevices(SharedPtr<Connection> connection)
    : SnapinItem(kDevicesList, std::move(connection), {}, {}) {}

void SnapinDevices::Localize(int) { SetName(GetLocalizationManager().GetText("IDS_TRV_DEVICES")); }

int SnapinDevices::GetImage(ui::Image& icon) const {
  icon = ui::Image();
  return kListIcon;
}

int SnapinDevices::GetTreeImage(ui::Image& icon) const {
  icon = ui::Image();
  return kTreeIcon;
}

int SnapinDevices::GetChildrenClasses(std::vector<std::string>& classes) const {
  classes.push_back("SnapinDevice");
  return static_cast<int>(classes.size());
}

// Compares server identifiers, so two folder items made from different connection objects of one
// server are equal.
bool SnapinDevices::IsEqual(const SharedPtr<SnapinItem>& other) const {
  return IsSameKind(other) && other->GetHostID().IsEqual(GetHostID());
}

bool SnapinDevices::FillContextMenu(ui::Menu& menu, int) { return LoadItemMenu(kMenu, menu); }

// Without a front controller the commands are refused here, before AddDevice, which uses the
// controller without a test.
bool SnapinDevices::OnCommand(unsigned commandId) {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return false;
  switch (commandId) {
    case kRefreshDeviceCommand: {
      // Only a page that lists devices names one.
      IConsoleSnapInsViewController* pages = controller->GetSnapInsViewController();
      const SharedPtr<SnapinItem> selected = pages != nullptr ? pages->GetSelectedDeviceItem() : SharedPtr<SnapinItem>();
      // With no page or no selected device there is nothing to read again, but the command still
      // counts as handled.
      if (selected.Get() != nullptr && selected->GetDevice().Get() != nullptr) {
        controller->RefreshDeviceInfo(GetHostID(), selected->GetDevice());
      }
      return true;
    }
    case kAddDeviceCommand:
    case kAddAdvancedDeviceCommand: AddDevice(commandId); return true;
    default: return false;
  }
}

void SnapinDevices::AddDevice(unsigned commandId) {
  ConsoleFrontController* controller = GetFrontController();
  const HostID server = GetHostID();
  std::string name;
  // Both calls fill in the name besides returning a result. ShowNewDevice needs the two together,
  // because a name alone does not tell whether the device got a target.
  const int result = commandId == kAddDeviceCommand ? controller->FastAddDevice(server, name, {})
                                                    : controller->AddDevice(server, name, SharedPtr<WizardAddDeviceSettings>());
  ShowNewDevice(server, result, name);
}
