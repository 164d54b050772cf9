// What a target page's links, keys and double clicks do: each asks what it must, hands the
// work to the controller (which reports its own failures) and rebuilds the page from the model.
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/console_views.h"
#include "console/controller/snapins_storage.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/initiator.h"
#include "console/model/permission.h"
#include "console/model/target.h"
#include "console/pages/permissions/permission_commands.h"
#include "console/pages/storage/initiators_list_record.h"
#include "console/pages/storage/target/initiator_ban.h"
#include "console/pages/storage/target/target_page_panels.h"
#include "console/pages/storage/target/target_view_page_ex.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "console/tree/snapin_device.h"
#include "console/tree/snapin_target.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/menu/menu.h"
#include "platform/ui/menu/popup_menu.h"
#include "platform/ui/report/report_notifications.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/virtual_keys.h"

namespace {

// The answer that counts as consent. Ask compares against it, so any other result of the question
// is taken as a refusal.
constexpr int kYes = 6;

// Looks the text up at each call, so a question is worded in the language in force when it is
// asked.
std::string CommandText(const char* key) { return GetLocalizationManager().GetText(key); }

bool Ask(const std::string& caption, const std::string& question) {
  return GetNotificationManager().AskYesNo(caption, question, nullptr) == kYes;
}

}  // namespace

// A link's tag is either a bare number or a number, a colon and an argument. "300" has no colon
// and reaches AddDevice; a tag made of kEditPermissionLink, a colon and an id reaches
// EditPermission with that id. A number that matches no case runs nothing, yet the page is still
// rebuilt at the end.
void TargetViewPageEx::OnHyperlinkClick(const ui::markup::Element& link) {
  if (link.type_name() != "Hyperlink" || item_.Get() == nullptr) return;
  const std::string tag = link.tag();
  if (tag.empty()) return;
  // Held before any command runs: adding a device selects another target, which may change item_.
  // The final ShowItem then gets the item the link was clicked on.
  const SharedPtr<SnapinItem> shown = item_;
  const std::size_t colon = tag.find(':');
  if (colon == std::string::npos) {
    switch (StrToInt(tag, 0)) {
      case target_page::kAddDeviceLink: AddDevice(); break;
      case target_page::kAddPermissionLink: AddPermission(); break;
      default: break;
    }
  } else {
    const std::string argument = tag.substr(colon + 1);
    switch (StrToInt(tag.substr(0, colon), 0)) {
      case kEditPermissionLink: EditPermission(argument); break;
      case kDeletePermissionLink: DeletePermission(argument, false); break;
      case kDisconnectLink: {
        // One question covers all the sessions about to be banned. A refusal returns instead of
        // breaking out, so the page is not rebuilt and the list keeps its selection.
        if (!AskToBan()) return;
        const std::vector<int> selected = initiatorsList_.GetSelectedRows();
        // With two or more rows selected the ban covers the selection and the link's own argument
        // is not used. With none or one, the argument is the key into initiatorRows_; an unknown
        // key gives a null pointer, which BanInitiator ignores.
        if (selected.size() < 2) {
          const auto found = initiatorRows_.find(StrToInt(argument, 0));
          BanInitiator(found != initiatorRows_.end() ? found->second : SharedPtr<Initiator>());
        } else {
          // The initiators are collected before the first ban. Each ban has the controller read
          // sessions again, so the second loop relies on shared pointers and no longer on the
          // list's rows and records.
          std::vector<SharedPtr<Initiator>> chosen;
          for (const int row : selected) {
            const ui::ReportRow* at = initiatorsList_.GetRow(row);
            const auto* record = at != nullptr ? dynamic_cast<const InitiatorsListRecord*>(at->record) : nullptr;
            if (record != nullptr) chosen.push_back(record->GetInitiator());
          }
          for (const SharedPtr<Initiator>& initiator : chosen) BanInitiator(initiator);
        }
        break;
      }
      default: break;
    }
  }
  ShowItem(shown);
}

bool TargetViewPageEx::AskToBan() { return Ask("", CommandText("IDS_MSG_QUESTION_BAN_INITIATOR_SESSION")); }

void TargetViewPageEx::AddDevice() {
  // The target's own command: the add-device wizard for this target, the new device's target
  // joining the target's group, and the new target selected.
  item_->ExecuteCommand(SnapinTarget::kAddNewDeviceCommand);
  // Opens the panel, so the ShowItem that ends OnHyperlinkClick draws it with the devices visible.
  devicesCollapsed_ = false;
}

void TargetViewPageEx::AddPermission() {
  AddPermissionThroughDialog(*item_, CurrentTarget());
  permissionsCollapsed_ = false;
}

void TargetViewPageEx::EditPermission(const std::string& id) {
  const SharedPtr<Target> target = CurrentTarget();
  // The loop runs over a copy of the list, so an edit that changes the target's own list cannot
  // invalidate the iteration. The id is matched without regard to case, and a null entry is
  // skipped.
  const Target::Permissions permissions = *target->GetPermissions();
  for (const SharedPtr<Permission>& permission : permissions) {
    if (permission.Get() != nullptr && EqualsIgnoringCase(permission->GetPermissionID(), id)) {
      EditPermissionThroughDialog(*item_, target, *permission);
    }
  }
}

// Finds the permission by id for a delete link, which passes false for `force`. The Delete key
// already has the permission of its row and goes straight to RemovePermissionOfList with true.
void TargetViewPageEx::DeletePermission(const std::string& id, bool force) {
  // Copied for the same reason as in EditPermission: the removal takes place inside the loop.
  const Target::Permissions permissions = *CurrentTarget()->GetPermissions();
  for (const SharedPtr<Permission>& permission : permissions) {
    if (permission.Get() != nullptr && EqualsIgnoringCase(permission->GetPermissionID(), id)) {
      RemovePermissionOfList(permission, force);
    }
  }
}

void TargetViewPageEx::RemovePermissionOfList(const SharedPtr<Permission>& permission, bool force) {
  RemovePermissionAfterAsking(*item_, CurrentTarget(), permission, force);
}

// Does nothing when the initiator, the target or the controller is missing. The ban's result is
// not used, because the link handler rebuilds the page whether or not the ban went through.
void TargetViewPageEx::BanInitiator(const SharedPtr<Initiator>& initiator) {
  ConsoleFrontController* controller = GetFrontController();
  const SharedPtr<Target> target = CurrentTarget();
  if (initiator.Get() == nullptr || target.Get() == nullptr || controller == nullptr) return;
  BanInitiatorOnTarget(*controller, item_->GetHostID(), *target, initiator->GetName());
}

// Tells the lists apart by address. True means the key was meant for the devices or permissions
// list, even if nothing was selected or the user refused; for another list it is false and
// OnListKey reports the key as not handled.
bool TargetViewPageEx::OnDeleteKey(const TargetListItems& list) {
  if (item_.Get() == nullptr || item_->GetTarget().Get() == nullptr) return false;
  if (&list == &devicesList_) {
    RemoveSelectedDevices();
    return true;
  }
  if (&list == &permissionsList_) {
    const std::vector<int> selected = permissionsList_.GetSelectedRows();
    // Only the first selected row counts here, however many are selected. An empty selection gives
    // a null permission and nothing is removed.
    const SharedPtr<Permission> permission = selected.empty() ? SharedPtr<Permission>() : PermissionOfRow(selected.front());
    if (permission.Get() != nullptr) {
      const SharedPtr<SnapinItem> shown = item_;
      RemovePermissionOfList(permission, true);
      ShowItem(shown);
    }
    return true;
  }
  return false;
}

// Several rows and a single row take different paths. Several go to the controller in one
// RemoveDevices call with no question asked here; a single one is put through up to three
// questions first.
void TargetViewPageEx::RemoveSelectedDevices() {
  ConsoleFrontController* controller = GetFrontController();
  const std::vector<int> selected = devicesList_.GetSelectedRows();
  if (controller == nullptr || selected.empty()) return;
  const HostID server = item_->GetConnection()->GetHostID();
  if (selected.size() >= 2) {
    std::vector<SharedPtr<Device>> devices;
    for (const int row : selected) {
      // A row that has no device behind it is left out of the list.
      if (SharedPtr<Device> device = DeviceOfRow(row); device.Get() != nullptr) devices.push_back(device);
    }
    controller->RemoveDevices(server, &devices, true);
    return;
  }
  const SharedPtr<Device> device = DeviceOfRow(selected.front());
  if (device.Get() == nullptr) return;
  LocalizationManager& texts = GetLocalizationManager();
  // This question decides whether anything is removed. The two after it only choose what goes
  // along with the device: answering no to them does not stop the removal.
  if (!Ask(CommandText("IDS_CONSOLE_PAGE_DEVICES_MSG_HEADER_REMOVE_DEVICE"),
           texts.FormatText("IDS_MSG_QUESTION_REMOVE_DEVICE", device->GetDeviceName()))) {
    return;
  }
  // Asked only when the device names a storage; otherwise the test stops at the empty name and the
  // flag stays false.
  const bool removeStorage =
      !device->GetStorage().empty() &&
      Ask(CommandText("IDS_CONSOLE_PAGE_DEVICES_MSG_HEADER_REMOVE_DEVICE"),
          texts.FormatText("IDS_MSG_QUESTION_REMOVE_CHILD_DEVICE", device->GetDeviceName(), device->GetStorage()));
  // Asked only for the "Duplane" type. For such a device with no storage, answering yes and then
  // no calls RemoveDevice with removeTarget and removeStorage both false.
  const bool removeTarget =
      EqualsIgnoringCase(device->GetTypeSymName(), "Duplane") &&
      Ask(CommandText("IDS_CONSOLE_PAGE_DEVICES_MSG_HEADER_REMOVE_DEVICE"),
          texts.FormatText("IDS_MSG_QUESTION_REMOVE_TARGET", device->GetTargetName(), server.GetValueText()));
  controller->RemoveDevice(server, device, true, removeTarget, removeStorage, nullptr);
}

intptr_t TargetViewPageEx::OnListKey(TargetListItems& list, const ui::NotifyReport& notice) {
  if (notice.key != ui::vk::kDelete) return 0;
  return OnDeleteKey(list) ? 1 : 0;
}

// A device that names a parent is left out, so a selection of one parent and one of its children
// yields the parent alone.
std::vector<SharedPtr<Device>> TargetViewPageEx::SelectedTopDevices() const {
  std::vector<SharedPtr<Device>> devices;
  for (const int row : devicesList_.GetSelectedRows()) {
    SharedPtr<Device> device = DeviceOfRow(row);
    if (device.Get() != nullptr && device->GetParent().empty()) devices.push_back(device);
  }
  return devices;
}

// The menu is built from the first selected device, and the chosen command is then run for each
// top-level device of the selection.
intptr_t TargetViewPageEx::OnDevicesRightClick(const ui::NotifyReport& notice) {
  const std::vector<int> selected = devicesList_.GetSelectedRows();
  const SharedPtr<Device> first = selected.empty() ? SharedPtr<Device>() : DeviceOfRow(selected.front());
  if (first.Get() == nullptr || item_.Get() == nullptr) return 0;
  const SharedPtr<Connection>& connection = item_->GetConnection();
  SnapinsStorage& items = GetSnapinsStorage();
  const SharedPtr<SnapinItem> firstItem = items.CreateDeviceItem(connection, first);
  if (firstItem.Get() == nullptr) return 0;
  const bool several = selected.size() >= 2;
  LocalizationManager& texts = GetLocalizationManager();
  const std::string caption = CommandText("IDS_CONSOLE_PAGE_DEVICES_MSG_HEADER_REMOVE_DEVICE");
  const std::string question =
      several ? texts.FormatText("IDS_MSG_QUESTION_REMOVE_GROUP_SELECTED_DEVICES", std::to_string(selected.size()))
              : texts.FormatText("IDS_MSG_QUESTION_REMOVE_DEVICE", first->GetDeviceName());
  ui::Menu menu;
  // The popup is the first submenu of the filled menu. If filling fails or leaves no submenu, the
  // click ends without a menu.
  if (!firstItem->FillContextMenu(menu, several ? SnapinDevice::kSeveralSelected : 0) || menu.GetSubMenu(0) == nullptr) {
    return 0;
  }
  // The devices chosen now: while the menu and the question are open the page may be rebuilt
  // (a refresh of the server), which leaves its list without a selection.
  const std::vector<SharedPtr<Device>> chosen = SelectedTopDevices();
  const int command = ui::PopupMenu(*menu.GetSubMenu(0), this).Track(devicesList_.ClientToScreen(notice.point));
  // Zero means that no command was picked.
  if (command == 0) return 0;
  const SharedPtr<SnapinItem> shown = item_;
  const auto removal = static_cast<unsigned>(command);
  // Only the two removal commands ask, once for the whole selection; other commands run at once. A
  // refusal leaves without rebuilding the page.
  if ((removal == SnapinDevice::kRemoveCommand || removal == SnapinDevice::kForceRemoveCommand) && !Ask(caption, question)) {
    return 0;
  }
  // Each top-level device of the selection takes the command through its own item.
  for (const SharedPtr<Device>& device : chosen) {
    if (const SharedPtr<SnapinItem> deviceItem = items.CreateDeviceItem(connection, device); deviceItem.Get() != nullptr) {
      deviceItem->ExecuteCommand(removal);
    }
  }
  ShowItem(shown);
  return 0;
}

// Opens the device by selecting its item in the console tree. A double click on a row without a
// device does nothing.
intptr_t TargetViewPageEx::OnDevicesDoubleClick(const ui::NotifyReport& notice) {
  const SharedPtr<Device> device = DeviceOfRow(notice.row);
  ConsoleFrontController* controller = GetFrontController();
  if (device.Get() == nullptr || controller == nullptr || item_.Get() == nullptr) return 0;
  const SharedPtr<SnapinItem> deviceItem = GetSnapinsStorage().CreateDeviceItem(item_->GetConnection(), device);
  IConsoleTreeViewController* tree = controller->GetTreeViewController();
  if (deviceItem.Get() != nullptr && tree != nullptr) tree->SelectItem(item_->GetHostID(), deviceItem);
  return 0;
}
