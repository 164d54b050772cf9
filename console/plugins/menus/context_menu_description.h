#pragma once

#include <string>
#include <vector>

#include "console/plugins/expressions/localizable_description.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class IParameters;

// The access condition code of a function name, case ignored; 0 for a name outside the table.
int ParseAccessConditionFunction(const std::string& name);

// One `subMenuItem`: a caption (or, in the context menu, the name of a device parameter whose
// value is shown), its icon, its console command or named callback and its command id.
class ContextSubMenuItem : public ILocalizableDescription {
 public:
  void Load(const xml::XmlElement& element);
  // With a provider, a caption and localizable set, the display caption becomes its text.
  void Localize(const ILanguageDataProvider* provider) override;

  const std::string& GetCaption() const { return caption_; }
  const std::string& GetDisplayCaption() const { return displayCaption_; }
  const std::string& GetIconId() const { return iconId_; }
  const std::string& GetCommand() const { return command_; }
  bool IsLocalizable() const { return localizable_; }
  int GetCommandId() const { return commandId_; }
  const SharedPtr<std::string>& GetCallbackId() const { return callbackId_; }

 private:
  std::string caption_;
  std::string displayCaption_;
  std::string iconId_;
  std::string command_;
  bool localizable_ = true;
  int commandId_ = 0;
  SharedPtr<std::string> callbackId_;
};

// One `menuItem`: caption, icon, console command or callback, command id, the conditions that
// disable or hide it, and its sub-items.
class DeviceContextMenuItemSpecification : public ISerializable, public ILocalizableDescription {
 public:
  // A condition of a menu item on one device parameter (`disableIf`, `hideIf`): Equal 1 and
  // NotEqual 2 (case ignored), Empty 3, NotEmpty 4, ContainNoCase 5; any other function name is
  // 0 and the condition is dropped. `param2` is kept and never used.
  class AccessCondition {
   public:
    virtual ~AccessCondition() = default;
    // `propertyName`, `function`, `param1`, `param2`.
    void Load(const xml::XmlElement& element);
    virtual bool Evaluate(const IParameters* device) const;
    virtual bool IsValid() const { return !propertyName_.empty() && function_ != 0; }

   private:
    std::string propertyName_;
    int function_ = 0;
    std::string param1_;
    std::string param2_;
  };

  // A named condition function of a menu item (`disableIfFunction`) about mirrored devices and
  // the console's options.
  class AccessConditionFunction : public AccessCondition {
   public:
    // `name` and `param1`.
    void Load(const xml::XmlElement& element);
    bool Evaluate(const IParameters* device) const override;
    bool IsValid() const override { return !name_.empty(); }

   private:
    std::string name_;
    std::string param1_;
  };

  // Hands out menu command ids: one counter for the process that starts at 35000; every loaded
  // item and sub-item takes the next, also when it is then dropped. User-interface thread.
  class IDGenerator {
   public:
    static constexpr int kFirstId = 35000;
    static int Next();
  };

  bool Save(const xml::XmlElement&) const override { return true; }
  bool Load(const xml::XmlElement& element) override;
  void Localize(const ILanguageDataProvider* provider) override;

  // True unless a disable condition holds for the device.
  bool IsEnabled(const IParameters* device) const;
  // True unless a hide condition holds for the device.
  bool IsVisible(const IParameters* device) const;

  const std::string& GetCaption() const { return caption_; }
  const std::string& GetDisplayCaption() const { return displayCaption_; }
  const std::string& GetIconId() const { return iconId_; }
  const std::string& GetCommand() const { return command_; }
  const SharedPtr<std::string>& GetCallbackId() const { return callbackId_; }
  bool IsLocalizable() const { return localizable_; }
  int GetCommandId() const { return commandId_; }
  std::size_t GetDisableConditionCount() const { return disableConditions_.size(); }
  std::size_t GetHideConditionCount() const { return hideConditions_.size(); }
  std::size_t GetSubItemCount() const { return subItems_.size(); }
  // The sub-item at `index`; null past the end.
  ContextSubMenuItem* GetSubItem(std::size_t index) const;

 private:
  std::string caption_;
  std::string displayCaption_;
  std::string iconId_;
  std::string command_;
  SharedPtr<std::string> callbackId_;
  bool localizable_ = true;
  int commandId_ = 0;
  std::vector<SharedPtr<AccessCondition>> disableConditions_;
  std::vector<SharedPtr<AccessCondition>> hideConditions_;
  std::vector<SharedPtr<ContextSubMenuItem>> subItems_;
};

// One `menu` of `contextMenu`: its name and its items with a caption, in document order.
class DeviceContextMenuSpecification : public ISerializable, public ILocalizableDescription {
 public:
  bool Save(const xml::XmlElement&) const override { return true; }
  bool Load(const xml::XmlElement& element) override;
  void Localize(const ILanguageDataProvider* provider) override;

  bool IsValid() const { return !items_.empty(); }
  const std::string& GetName() const { return name_; }
  std::size_t GetItemCount() const { return items_.size(); }
  DeviceContextMenuItemSpecification* GetItem(std::size_t index) const;
  // The first item with that command id; null when none.
  DeviceContextMenuItemSpecification* FindItemById(int commandId) const;

 private:
  std::vector<SharedPtr<DeviceContextMenuItemSpecification>> items_;
  std::string name_;
};
