#include "console/plugins/menus/context_menu_description.h"

#include <vector>

#include "console/model/configuration_manager.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/services/options/options_application.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_lists.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/parameters.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

enum AccessFunction { kNone = 0, kEqual = 1, kNotEqual = 2, kEmpty = 3, kNotEmpty = 4, kContainNoCase = 5 };

struct AccessFunctionName {
  const char* name;
  AccessFunction code;
};
constexpr AccessFunctionName kAccessFunctions[] = {
    {"Equal", kEqual}, {"NotEqual", kNotEqual}, {"Empty", kEmpty}, {"NotEmpty", kNotEmpty},
    {"ContainNoCase", kContainNoCase}};

constexpr const char* kNotSynchronized = "3";
constexpr const char* kSynchronousNode = "1";

std::string Parameter(const IParameters* device, const std::string& name) {
  return device != nullptr ? device->GetParameter(name) : std::string();
}

bool AllNodesNotSynchronized(const IParameters* device) {
  if (Parameter(device, "ha_synch_status") != kNotSynchronized) return false;
  const int partners = StrToInt(Parameter(device, "ha_partner_nodes_count"), 0);
  for (int i = 1; i <= partners; ++i) {
    std::string name = "ha_partner_node";
    name.append(std::to_string(i)).append("_sync_status");
    if (Parameter(device, name) != kNotSynchronized) return false;
  }
  return true;
}

bool IsActionDisabled(const IParameters* device, const std::string& action) {
  std::vector<std::string> actions;
  const std::string available = Parameter(device, "AvailableActions");
  if (!available.empty()) SplitString(available, actions, ",");
  const std::string enabled = action + ":1";
  for (const std::string& entry : actions) {
    if (entry.compare(0, enabled.size(), enabled) == 0) return false;
  }
  return true;
}

// The callback of an item or sub-item: the `id` of its `callback` child when its command is
// empty; none otherwise, or when the id is empty.
SharedPtr<std::string> ReadCallback(const xml::XmlElement& element, const std::string& command) {
  if (!command.empty()) return {};
  const xml::XmlElement callback = FirstChildNamed(element, "callback", false);
  const std::string id = callback.IsValid() ? callback.GetAttribute("id", "") : std::string();
  return id.empty() ? SharedPtr<std::string>() : SharedPtr<std::string>(new std::string(id));
}

int nextCommandId = DeviceContextMenuItemSpecification::IDGenerator::kFirstId;

}  // namespace

int ParseAccessConditionFunction(const std::string& name) {
  for (const AccessFunctionName& entry : kAccessFunctions) {
    if (EqualsIgnoringCase(name, entry.name)) return entry.code;
  }
  return kNone;
}

int DeviceContextMenuItemSpecification::IDGenerator::Next() { return nextCommandId++; }

void DeviceContextMenuItemSpecification::AccessCondition::Load(const xml::XmlElement& element) {
  propertyName_ = element.GetAttribute("propertyName", "");
  function_ = ParseAccessConditionFunction(element.GetAttribute("function", ""));
  param1_ = element.GetAttribute("param1", "");
  param2_ = element.GetAttribute("param2", "");
}

bool DeviceContextMenuItemSpecification::AccessCondition::Evaluate(const IParameters* device) const {
  const std::string value = Parameter(device, propertyName_);
  switch (function_) {
    case kEqual: return EqualsIgnoringCase(value, param1_);
    case kNotEqual: return !EqualsIgnoringCase(value, param1_);
    case kEmpty: return value.empty();
    case kNotEmpty: return !value.empty();
    case kContainNoCase: return LowerCaseAscii(value).find(LowerCaseAscii(param1_)) != std::string::npos;
    default: return false;
  }
}

void DeviceContextMenuItemSpecification::AccessConditionFunction::Load(const xml::XmlElement& element) {
  name_ = element.GetAttribute("name", "");
  param1_ = element.GetAttribute("param1", "");
}

bool DeviceContextMenuItemSpecification::AccessConditionFunction::Evaluate(
    const IParameters* device) const {
  if (name_ == "IsReplicationManagerForRAMDiskDoesntAllow") {
    return !GetConfigurationManager().GetApplicationOptions().IsReplicationManagerForRamAllowed();
  }
  if (name_ == "IsSyncNodeAndNotEqualNotSynchronized") {
    return Parameter(device, "ha_synch_status") != kNotSynchronized &&
           Parameter(device, "ha_node_type") == kSynchronousNode;
  }
  if (name_ == "AllNodesNotSynchronized") return AllNodesNotSynchronized(device);
  if (name_ == "IsActionDisabled") return IsActionDisabled(device, param1_);
  // Only a synchronous node feeds an asynchronous replica.
  if (name_ == "DeviceDoesntASourceOfAsyncReplica") {
    return Parameter(device, "ha_node_type") != kSynchronousNode;
  }
  return false;
}

void ContextSubMenuItem::Load(const xml::XmlElement& element) {
  localizable_ = element.GetAttributeBool("localizable", true);
  command_ = element.GetAttribute("command", "");
  callbackId_ = ReadCallback(element, command_);
  iconId_ = element.GetAttribute("iconID", "");
  caption_ = element.GetAttribute("caption", "");
  displayCaption_ = caption_;
  commandId_ = DeviceContextMenuItemSpecification::IDGenerator::Next();
}

void ContextSubMenuItem::Localize(const ILanguageDataProvider* provider) {
  if (provider != nullptr && localizable_ && !caption_.empty()) displayCaption_ = provider->GetText(caption_);
}

bool DeviceContextMenuItemSpecification::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  caption_ = element.GetAttribute("caption", "");
  localizable_ = element.GetAttributeBool("localizable", true);
  if (!localizable_) displayCaption_ = caption_;
  iconId_ = element.GetAttribute("iconID", "");
  command_ = element.GetAttribute("command", "");
  callbackId_ = ReadCallback(element, command_);
  commandId_ = IDGenerator::Next();
  const auto addIfValid = [](std::vector<SharedPtr<AccessCondition>>& list, AccessCondition* condition) {
    SharedPtr<AccessCondition> held(condition);
    if (held->IsValid()) list.push_back(held);
  };
  ForEachChildNamed(element, "disableIf", false, [&](const xml::XmlElement& child) {
    auto* condition = new AccessCondition();
    condition->Load(child);
    addIfValid(disableConditions_, condition);
  });
  ForEachChildNamed(element, "hideIf", false, [&](const xml::XmlElement& child) {
    auto* condition = new AccessCondition();
    condition->Load(child);
    addIfValid(hideConditions_, condition);
  });
  ForEachChildNamed(element, "disableIfFunction", false, [&](const xml::XmlElement& child) {
    auto* condition = new AccessConditionFunction();
    condition->Load(child);
    addIfValid(disableConditions_, condition);
  });
  ForEachChildNamed(element, "subMenuItem", false, [&](const xml::XmlElement& child) {
    SharedPtr<ContextSubMenuItem> subItem(new ContextSubMenuItem());
    subItem->Load(child);
    if (!subItem->GetCaption().empty()) subItems_.push_back(subItem);
  });
  return true;
}

void DeviceContextMenuItemSpecification::Localize(const ILanguageDataProvider* provider) {
  if (provider != nullptr && localizable_ && !caption_.empty()) displayCaption_ = provider->GetText(caption_);
}

bool DeviceContextMenuItemSpecification::IsEnabled(const IParameters* device) const {
  for (const auto& condition : disableConditions_) {
    if (condition->Evaluate(device)) return false;
  }
  return true;
}

bool DeviceContextMenuItemSpecification::IsVisible(const IParameters* device) const {
  for (const auto& condition : hideConditions_) {
    if (condition->Evaluate(device)) return false;
  }
  return true;
}

ContextSubMenuItem* DeviceContextMenuItemSpecification::GetSubItem(std::size_t index) const {
  return index < subItems_.size() ? subItems_[index].Get() : nullptr;
}

bool DeviceContextMenuSpecification::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  name_ = element.GetAttribute("name", "");
  ForEachChildNamed(element, "menuItem", false, [&](const xml::XmlElement& child) {
    SharedPtr<DeviceContextMenuItemSpecification> item(new DeviceContextMenuItemSpecification());
    item->Load(child);
    if (!item->GetCaption().empty()) items_.push_back(item);
  });
  return true;
}

void DeviceContextMenuSpecification::Localize(const ILanguageDataProvider* provider) {
  if (provider == nullptr) return;
  for (const auto& item : items_) {
    item->Localize(provider);
    for (std::size_t i = 0; i < item->GetSubItemCount(); ++i) item->GetSubItem(i)->Localize(provider);
  }
}

DeviceContextMenuItemSpecification* DeviceContextMenuSpecification::GetItem(std::size_t index) const {
  return index < items_.size() ? items_[index].Get() : nullptr;
}

DeviceContextMenuItemSpecification* DeviceContextMenuSpecification::FindItemById(int commandId) const {
  for (const auto& item : items_) {
    if (item->GetCommandId() == commandId) return item.Get();
  }
  return nullptr;
}
