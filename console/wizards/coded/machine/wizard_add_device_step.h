#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"

class DeviceCreationSpecification;
class DeviceGroup;
class IPlugin;
class WizardAddDeviceStep;

// One choice of a coded wizard's device-kind tree: a leaf names the plug-in wizard that creates
// the device (its run-wizard name is not empty); any other item is a group that opens a child
// step. State 0 is available, 1 not available. Owned through shared pointers by its step; the
// plug-in is not owned. User-interface thread.
class WizardAddDeviceStepItem {
 public:
  static constexpr int kAvailable = 0;
  static constexpr int kNotAvailable = 1;

  // A creation specification's item: its run-wizard and run-command names, its label and
  // description ids, its priority; its key is its label id.
  explicit WizardAddDeviceStepItem(const DeviceCreationSpecification& specification);
  // A system group's item: no wizard; the caption, description and key (the number) that the
  // wizard options list for the group, all empty for a group they do not list.
  static SharedPtr<WizardAddDeviceStepItem> MakeSystemGroup(int group);
  // A device group's item: no wizard; the group's translated caption and description, its
  // number as the priority, its id as the key and its small icon's image number as the icon.
  static SharedPtr<WizardAddDeviceStepItem> MakeDeviceGroup(const DeviceGroup& group);
  // The leaf of a wizard a starter names: that wizard of that plug-in, the name as its label.
  static SharedPtr<WizardAddDeviceStepItem> MakeNamedWizard(const std::string& wizard, IPlugin* plugin);
  virtual ~WizardAddDeviceStepItem();

  bool IsLeaf() const { return !runWizard_.empty(); }
  std::string GetRunWizard() const { return runWizard_; }
  std::string GetRunCommand() const { return runCommand_; }
  std::string GetLabel() const { return label_; }
  std::string GetDescription() const { return description_; }
  std::string GetKey() const { return key_; }
  uint32_t GetPriority() const { return priority_; }
  // The console's image number of the item's icon; 0 for none.
  uint32_t GetIcon() const { return icon_; }
  int GetSystemGroup() const { return systemGroup_; }
  IPlugin* GetPlugin() const { return plugin_; }
  SharedPtr<WizardAddDeviceStep> GetChildStep() const { return childStep_; }
  void SetPlugin(IPlugin* plugin) { plugin_ = plugin; }
  void SetChildStep(const SharedPtr<WizardAddDeviceStep>& step) { childStep_ = step; }
  void SetKey(const std::string& key) { key_ = key; }
  int GetState() const { return state_; }
  void SetState(int state) { state_ = state; }
  // Evaluates whether the server can take the item's device: a leaf is available.
  void UpdateState() { state_ = kAvailable; }

 private:
  WizardAddDeviceStepItem() = default;

  std::string runWizard_;
  std::string runCommand_;
  IPlugin* plugin_ = nullptr;
  std::string label_;
  std::string description_;
  uint32_t priority_ = 1;
  uint32_t icon_ = 0;
  int systemGroup_ = 0;
  SharedPtr<WizardAddDeviceStep> childStep_;
  std::string key_;
  int state_ = kAvailable;
};

// One level of the tree: its items ordered by priority, its level (1 for the root) and the step
// above it. A step and the items of the step above refer to each other, so the tree's owner
// clears every step before it lets them go. User-interface thread.
class WizardAddDeviceStep {
 public:
  explicit WizardAddDeviceStep(int level) : level_(level) {}
  virtual ~WizardAddDeviceStep();

  int GetLevel() const { return level_; }
  int GetItemCount() const { return static_cast<int>(items_.size()); }
  // The item at `index`; empty outside the list.
  SharedPtr<WizardAddDeviceStepItem> GetItem(int index) const;
  // Places the item after the last one of a lower or equal priority (first when none is); an
  // item of priority 0, or any item of an empty step, goes last; an empty pointer is ignored.
  void InsertItem(const SharedPtr<WizardAddDeviceStepItem>& item);
  // The first item of that system group; empty when none.
  SharedPtr<WizardAddDeviceStepItem> FindGroupItem(int group) const;
  SharedPtr<WizardAddDeviceStep> GetParentStep() const { return parent_; }
  void SetParentStep(const SharedPtr<WizardAddDeviceStep>& parent) { parent_ = parent; }
  // Drops the parent and every item.
  void Clear();
  // The one leaf reached through steps of exactly one item each; empty when a step has more
  // or none.
  SharedPtr<WizardAddDeviceStepItem> FindSingleChoice() const;

 private:
  int level_;
  SharedPtr<WizardAddDeviceStep> parent_;
  std::vector<SharedPtr<WizardAddDeviceStepItem>> items_;
};
