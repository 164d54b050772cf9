/*
 * Builds the items and steps of the device-kind tree that a wizard offers. The factories turn a
 * creation specification, a system group, a device group or a plain wizard name into the same kind
 * of item, and a step keeps such items in priority order. Items lead down to child steps and steps
 * point back to their parent, so FindSingleChoice can walk down the tree while Clear cuts the
 * links.
 */
#include "console/wizards/coded/machine/wizard_add_device_step.h"

#include <string>

#include "console/model/configuration_manager.h"
#include "console/model/device_group.h"
#include "console/plugins/generic/device_creation_description.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_wizard.h"

WizardAddDeviceStepItem::WizardAddDeviceStepItem(const DeviceCreationSpecification& specification)
    : runWizard_(specification.GetRunWizard()),
      runCommand_(specification.GetRunCommand()),
      label_(specification.GetLabel()),
      description_(specification.GetDescription()),
      priority_(static_cast<uint32_t>(specification.GetPriority())),
      key_(specification.GetLabel()) {}

SharedPtr<WizardAddDeviceStepItem> WizardAddDeviceStepItem::MakeSystemGroup(int group) {
  SharedPtr<WizardAddDeviceStepItem> item(new WizardAddDeviceStepItem());
  // Set before the lookup, so FindGroupItem finds the item even when the options do not list the
  // group and its texts stay empty.
  item->systemGroup_ = group;
  int32_t value = 0;
  std::string captionKey;
  std::string descriptionKey;
  if (GetConfigurationManager().GetWizardOptions().FindSystemGroup(0, group, value, captionKey, descriptionKey)) {
    const LocalizationManager& texts = GetLocalizationManager();
    item->label_ = texts.GetText(captionKey);
    item->description_ = texts.GetText(descriptionKey);
    item->key_ = std::to_string(static_cast<unsigned>(group));
  }
  return item;
}

SharedPtr<WizardAddDeviceStepItem> WizardAddDeviceStepItem::MakeDeviceGroup(const DeviceGroup& group) {
  SharedPtr<WizardAddDeviceStepItem> item(new WizardAddDeviceStepItem());
  const LocalizationManager& texts = GetLocalizationManager();
  item->label_ = texts.GetText(group.GetCaptionKey());
  item->description_ = texts.GetText(group.GetDescriptionKey());
  // Group number 0 becomes priority 0, which InsertItem puts at the end and not at the front.
  item->priority_ = static_cast<uint32_t>(group.GetNumber());
  item->key_ = std::to_string(group.GetId());
  item->icon_ = group.GetSmallIcon();
  return item;
}

SharedPtr<WizardAddDeviceStepItem> WizardAddDeviceStepItem::MakeNamedWizard(const std::string& wizard, IPlugin* plugin) {
  SharedPtr<WizardAddDeviceStepItem> item(new WizardAddDeviceStepItem());
  item->runWizard_ = wizard;
  item->label_ = wizard;
  item->key_ = wizard;
  item->plugin_ = plugin;
  return item;
}

WizardAddDeviceStepItem::~WizardAddDeviceStepItem() = default;

WizardAddDeviceStep::~WizardAddDeviceStep() = default;

SharedPtr<WizardAddDeviceStepItem> WizardAddDeviceStep::GetItem(int index) const {
  if (index < 0 || index >= GetItemCount()) return {};
  return items_[static_cast<std::size_t>(index)];
}

void WizardAddDeviceStep::InsertItem(const SharedPtr<WizardAddDeviceStepItem>& item) {
  if (item.Get() == nullptr) return;
  if (item->GetPriority() == 0 || items_.empty()) {
    items_.push_back(item);
    return;
  }
  // Searches from the back, so items of equal priority keep the order in which they came. With
  // priorities 1, 3, 3 and a new 2, both 3s are passed over, the 1 stops the search and the item
  // lands at index 1.
  for (std::size_t i = items_.size(); i > 0; --i) {
    if (items_[i - 1]->GetPriority() <= item->GetPriority()) {
      items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(i), item);
      return;
    }
  }
  items_.insert(items_.begin(), item);
}

SharedPtr<WizardAddDeviceStepItem> WizardAddDeviceStep::FindGroupItem(int group) const {
  for (const auto& item : items_) {
    // Items from the other factories keep system group 0, so asking for 0 can return one of those.
    if (item->GetSystemGroup() == group) return item;
  }
  return {};
}

void WizardAddDeviceStep::Clear() {
  // Letting go of the parent can release the items that hold this very step, so the caller keeps
  // its own pointer during the call.
  parent_ = SharedPtr<WizardAddDeviceStep>();
  items_.clear();
}

SharedPtr<WizardAddDeviceStepItem> WizardAddDeviceStep::FindSingleChoice() const {
  const WizardAddDeviceStep* step = this;
  // An empty step, a step with a choice, or a group without a child step ends the walk with no
  // result. The bare pointer stays valid because the item in the step above holds the child.
  while (step != nullptr && step->GetItemCount() == 1) {
    const SharedPtr<WizardAddDeviceStepItem> item = step->GetItem(0);
    if (item->IsLeaf()) return item;
    step = item->GetChildStep().Get();
  }
  return {};
}
