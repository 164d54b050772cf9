#pragma once

#include <string>
#include <vector>

#include "console/plugins/expressions/localizable_description.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class WizardValidatorCondition;

// The description of one wizard of a plug-in description (`wizard`): its name (the key under
// which the plug-in keeps it), the device type it creates, its default help id, and the
// validators that run before its device is added. Its pages and commands are read by their own
// readers. Immutable after loading and shared by the plug-in and the pages built from it;
// user-interface thread.
class WizardDescriptor : public ISerializable, public ILocalizableDescription {
 public:
  using Validators = std::vector<SharedPtr<WizardValidatorCondition>>;

  WizardDescriptor();
  ~WizardDescriptor() override;
  WizardDescriptor(const WizardDescriptor&) = delete;
  WizardDescriptor& operator=(const WizardDescriptor&) = delete;

  bool Save(const xml::XmlElement&) const override { return true; }
  // `name`, `deviceType`, `defaultHelpID` and the children of `onWizardBeforeAddDevice`'s
  // `validators`; false for an invalid element. An error while reading is logged ("Failed to
  // load wizard %s. %s") and leaves the descriptor unloaded.
  bool Load(const xml::XmlElement& element) override;
  // Translates the messages of the before-add validators.
  void Localize(const ILanguageDataProvider* provider) override;
  // Loaded and named; the plug-in keeps no other descriptor.
  bool IsLoaded() const { return loaded_ && !name_.empty(); }

  const std::string& GetName() const { return name_; }
  const std::string& GetDeviceType() const { return deviceType_; }
  const std::string& GetDefaultHelpID() const { return defaultHelpId_; }
  const SharedPtr<Validators>& GetBeforeAddValidators() const { return beforeAddValidators_; }

 private:
  bool loaded_ = false;
  std::string name_;
  std::string deviceType_;
  std::string defaultHelpId_;
  SharedPtr<Validators> beforeAddValidators_;
};
