/*
 * Turns the property view that a device type declares into rows of a properties pane. For each
 * property it computes the raw value, tests visibility on it, and only then translates the caption
 * and the value. That order matters, because visibility and the lookup of a localised value both
 * work on the untranslated text.
 */
#include "console/pages/storage/device_properties.h"

#include <string>

#include "console/controller/snapin_item.h"
#include "console/model/device.h"
#include "console/plugins/generic/property_functions.h"
#include "console/plugins/loader/plugin.h"
#include "console/plugins/loader/plugins_manager.h"
#include "console/plugins/views/device_view.h"
#include "console/plugins/views/device_view_property.h"
#include "console/shell/panes/console_progress_bar.h"
#include "console/shell/panes/console_properties_pane.h"
#include "foundation/values/language_data_provider.h"

namespace {

// A value of the "#xxx" form: the first four characters are the plug-in's own prefix.
constexpr std::size_t kPrefixLength = 4;

std::string Translated(const ILanguageDataProvider* provider, const std::string& key) {
  return provider != nullptr ? provider->GetText(key) : key;
}

// The declared function comes first and the raw value is the fallback when it yields nothing. The
// prefix is then cut: "#abAuto" becomes "uto", "#ab1" becomes empty, and "#ab" is too short and
// stays whole.
std::string ValueOf(const DeviceViewPropertySpecification& property, const Device& device) {
  std::string value = EvaluatePropertyFunction(property.GetValueFunction().Get(), &device);
  if (value.empty()) value = property.GetRawValue(&device);
  if (value.size() > kPrefixLength - 1 && value.front() == '#') value.erase(0, kPrefixLength);
  return value;
}

}  // namespace

void ShowDeviceProperties(ConsolePropertiesPane& pane, const SnapinItem* item) {
  ShowDeviceProperties(pane, item != nullptr ? item->GetDevice().Get() : nullptr);
}

// There is no early return between BeginUpdate and EndUpdate, so the pane is emptied and its
// update closed even when there is nothing to show.
void ShowDeviceProperties(ConsolePropertiesPane& pane, const Device* device) {
  pane.BeginUpdate();
  pane.RemoveAllProperties();
  const SharedPtr<DeviceViewSpecification> view =
      device != nullptr ? device->GetViewSpecification() : SharedPtr<DeviceViewSpecification>();
  if (view.Get() != nullptr && !view->GetContainers().empty() && view->GetContainers().front().Get() != nullptr) {
    // Stays null when no plug-in is found for the device; Translated then gives back its key, and
    // the value localisation below is skipped.
    const ILanguageDataProvider* provider = nullptr;
    if (IPlugin* plugin = GetPluginsManager().FindPluginForDevice(*device); plugin != nullptr) {
      plugin->GetLanguageDataProvider(&provider);
    }
    int row = 1;
    for (const SharedPtr<DeviceViewPropertiesGroupSpecification>& group : view->GetContainers().front()->GetGroups()) {
      if (group.Get() == nullptr) continue;
      if (!group->GetCaption().empty()) pane.AddGroup(Translated(provider, group->GetCaption()), false);
      for (const SharedPtr<DeviceViewPropertySpecification>& property : group->GetProperties()) {
        if (property.Get() == nullptr) continue;
        std::string value = ValueOf(*property, *device);
        // A hidden property uses up no row number, and the numbering runs on across groups: if the
        // second of three properties is hidden, the others are rows 1 and 2.
        if (!property->IsVisible(device, value)) continue;
        const std::string caption =
            property->IsLocalizable() ? Translated(provider, property->GetCaption()) : property->GetCaption();
        if (provider != nullptr && !property->GetValueLocalizations().empty()) {
          const DeviceViewPropertyValueSpecification* localized = property->FindValueLocalization(value);
          if (localized != nullptr && !localized->GetText().empty()) {
            // The localised text replaces the value, followed by a space and the result of the
            // localisation's own function.
            value = provider->GetText(localized->GetText()) + " " +
                    EvaluatePropertyFunction(localized->GetFunction().Get(), device);
          }
        }
        // A value declared with a control of its own (a progress bar) is drawn by it.
        pane.AddPropertyEx(row++, caption, value, false, CreatePageControlEmbeded(property->GetValueControl()), false, 0);
      }
    }
  }
  pane.EndUpdate();
}
