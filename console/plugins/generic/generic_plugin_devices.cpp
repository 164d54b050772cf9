#include "console/model/device_interfaces.h"
#include "console/plugins/generic/device_creation_description.h"
#include "console/plugins/generic/generic_plugin.h"
#include "console/plugins/loader/device_registration.h"
#include "console/plugins/menus/context_menu_description.h"
#include "console/plugins/menus/context_menu_registrator.h"
#include "console/plugins/states/device_states.h"
#include "console/plugins/views/device_view.h"
#include "console/wizards/description/wizard_descriptor.h"
#include "foundation/values/text_compare.h"

namespace {

// The group number that every wizard step fits.
constexpr int kAllGroups = 11;

}  // namespace

int GenericPlugin::RegisterDeviceTypes(IDeviceInfoRegistrator* registrator) {
  if (registrator == nullptr) return 0;
  for (const auto& info : devices_) {
    DeviceTypeIcons icons;
    icons.small = GetIcon(info->smallIconId);
    icons.smallWarning = GetIcon(info->smallIconWarning);
    icons.smallError = GetIcon(info->smallIconError);
    icons.smallNonAttached = GetIcon(info->smallIconNonAttached);
    icons.large = GetIcon(info->largeIconId);
    icons.largeWarning = GetIcon(info->largeIconWarning);
    icons.largeError = GetIcon(info->largeIconError);
    icons.largeNonAttached = GetIcon(info->largeIconNonAttached);
    registrator->RegisterDevice(info->symName, info->deviceGroup, info->deviceType, info->moduleId,
                                icons, info->typeCaption, info->isPhysical);
  }
  return 0;
}

bool GenericPlugin::StepFits(const StepCreationInfo& step, int group) const {
  if (!step.wizardName.empty()) {
    if (group == kAllGroups) return true;
    const WizardDescriptor* wizard = FindWizard(step.wizardName);
    if (wizard == nullptr) return false;
    const DeviceInfo* info = FindDeviceInfo(wizard->GetDeviceType());
    return info != nullptr && info->deviceGroup == group;
  }
  for (const auto& child : step.steps) {
    if (StepFits(*child, group)) return true;
  }
  return false;
}

void GenericPlugin::RegisterSteps(const std::vector<SharedPtr<StepCreationInfo>>& steps,
                                  IDeviceSpecificationsRegistrator* registrator, int group,
                                  bool testGroup, bool wizardStepsOnly) {
  for (const auto& step : steps) {
    if (testGroup && !StepFits(*step, group)) continue;
    IDeviceSpecificationsRegistrator* children = registrator;
    if (!step->wizardName.empty() || !wizardStepsOnly) {
      const StepCreationInfoParam first =
          step->parameters.empty() ? StepCreationInfoParam() : *step->parameters.front();
      children = registrator->AddStep(step->id, GetText(step->labelId), GetText(step->descriptionId),
                                      step->wizardName, step->sysGroup, step->priority, first.name,
                                      first.value, step->commandName);
    }
    if (children != nullptr) RegisterSteps(step->steps, children, group, false, wizardStepsOnly);
  }
}

int GenericPlugin::RegisterCreationSteps(int group, IDeviceSpecificationsRegistrator* registrator,
                                         bool wizardStepsOnly) {
  if (registrator != nullptr) RegisterSteps(steps_, registrator, group, true, wizardStepsOnly);
  return 0;
}

int GenericPlugin::RegisterDeviceViews(IDeviceViewSpecificationsRegistrator* registrator) {
  if (registrator == nullptr) return 0;
  for (const auto& view : views_) view->RegisterInto(*registrator);
  return 0;
}

int GenericPlugin::GetDeviceState(const std::string& deviceType, const IParameters* device,
                                  int& kind, ui::Image& smallIcon, ui::Image& largeIcon,
                                  std::string& description) {
  kind = 0;
  smallIcon = ui::Image();
  description.clear();
  if (device == nullptr || deviceType.empty()) return 0;
  const auto* states = GetStates(deviceType);
  if (states == nullptr) return 0;
  for (const auto& state : *states) {
    if (!state->Matches(device, this)) continue;
    kind = state->GetType();
    smallIcon = state->GetIconImage();
    largeIcon = state->GetLargeIconImage();
    description = state->GetDisplayDescription();
    return 0;
  }
  return 0;
}

int GenericPlugin::BuildContextMenu(const IDevice* device, IContextMenuRegistrator* registrator) {
  if (device == nullptr || registrator == nullptr) return 0;
  const DeviceInfo* info = FindDeviceInfo(device->GetDeviceType());
  if (info == nullptr) return 0;
  const auto menu = menus_.find(info->contextMenuId);
  if (menu == menus_.end()) return 0;
  for (std::size_t i = 0; i < menu->second->GetItemCount(); ++i) {
    const DeviceContextMenuItemSpecification* item = menu->second->GetItem(i);
    const bool runs = RunsMenuEntry(item->GetCallbackId(), item->GetCommand(), *device);
    IContextMenuRegistrator* entry =
        registrator->AddItem(item->GetDisplayCaption(), item->GetCommandId(), GetIcon(item->GetIconId()),
                             runs && item->IsEnabled(device), item->IsVisible(device));
    if (entry == nullptr) continue;
    for (std::size_t s = 0; s < item->GetSubItemCount(); ++s) {
      const ContextSubMenuItem* subItem = item->GetSubItem(s);
      std::string text = device->GetParameter(subItem->GetDisplayCaption());
      if (text.empty() && subItem->IsLocalizable()) text = subItem->GetDisplayCaption();
      if (text.empty()) continue;
      entry->AddItem(text, subItem->GetCommandId(), GetIcon(subItem->GetIconId()),
                     RunsMenuEntry(subItem->GetCallbackId(), subItem->GetCommand(), *device), true);
    }
  }
  return 0;
}

bool GenericPlugin::RunsMenuEntry(const SharedPtr<std::string>& callback, const std::string& command,
                                  const IDevice& device) {
  if (callback.Get() != nullptr) return NamedCommands::Find(NamedCommandsOf(device.GetModuleId()), *callback) != nullptr;
  return GetConsoleCommand(command) != nullptr;
}

bool GenericPlugin::FindMenuAction(int commandId, MenuAction& action) const {
  const auto take = [&](const SharedPtr<std::string>& callback, const std::string& command) {
    action.callbackId = callback.Get() != nullptr ? *callback : std::string();
    action.command = callback.Get() != nullptr ? std::string() : command;
    return true;
  };
  for (const auto& [name, menu] : menus_) {
    if (const DeviceContextMenuItemSpecification* item = menu->FindItemById(commandId)) {
      return take(item->GetCallbackId(), item->GetCommand());
    }
  }
  for (const auto& [name, menu] : menus_) {
    for (std::size_t i = 0; i < menu->GetItemCount(); ++i) {
      const DeviceContextMenuItemSpecification* item = menu->GetItem(i);
      for (std::size_t s = 0; s < item->GetSubItemCount(); ++s) {
        const ContextSubMenuItem* subItem = item->GetSubItem(s);
        if (subItem->GetCommandId() == commandId) return take(subItem->GetCallbackId(), subItem->GetCommand());
      }
    }
  }
  return false;
}

int GenericPlugin::OnMenuCommand(const HostID& server, IDevice* device, int commandId,
                                 bool& handled) {
  // A picked item runs its named callback or its console command.
  handled = false;
  MenuAction action;
  if (!FindMenuAction(commandId, action)) return 0;
  if (!action.callbackId.empty()) {
    RunNamedCommand(action.callbackId, server, device, handled);
    return 0;
  }
  IConsoleCommand* command = GetConsoleCommand(action.command);
  if (command == nullptr) return 0;
  RunConsoleCommand(server, device, command, nullptr, nullptr);
  handled = true;
  return 0;
}
