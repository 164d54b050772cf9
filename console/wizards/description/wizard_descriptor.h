#pragma once

#include <map>
#include <string>
#include <vector>

#include "console/plugins/expressions/localizable_description.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class WizardCommandCondition;
class WizardPageDescriptor;
class WizardValidatorCondition;

// The description of one wizard of a plug-in description (`wizard`): its name (the key under
// which the plug-in keeps it), the device type it creates, its default help id, the commands
// and validators that run before its device is added, the commands of a roll-back and of a
// finished wizard, and its pages. Immutable after loading and shared by the plug-in and the
// pages built from it; user-interface thread.
class WizardDescriptor : public ISerializable, public ILocalizableDescription {
 public:
  using Commands = std::vector<SharedPtr<WizardCommandCondition>>;
  using Pages = std::vector<SharedPtr<WizardPageDescriptor>>;
  using Validators = std::vector<SharedPtr<WizardValidatorCondition>>;
  // Page sets that several wizards of one description name (`sharedPages`), by set name.
  using SharedPages = std::map<std::string, Pages>;

  WizardDescriptor();
  ~WizardDescriptor() override;
  WizardDescriptor(const WizardDescriptor&) = delete;
  WizardDescriptor& operator=(const WizardDescriptor&) = delete;

  bool Save(const xml::XmlElement&) const override { return true; }
  // `name`, `deviceType`, `defaultHelpID`; the `execute` commands and the `validators` of
  // `onWizardBeforeAddDevice`, the commands of `onWizardRollBack` and `onWizardFinished` (each
  // an `if` or a `command`; other elements and commands that are not well formed are left
  // out), and every `page` that loads. The lists are appended to. False for an invalid element.
  // An error while reading is logged ("Failed to load wizard %s. %s") and leaves the descriptor
  // unloaded with what was read before it.
  bool Load(const xml::XmlElement& element) override;
  // The same, where a `pages` element naming a set of `shared` ("use") stands for that set's
  // pages in its place: the very descriptors, so the wizards that name a set show one
  // definition. A set `shared` does not hold is an error as above.
  bool Load(const xml::XmlElement& element, const SharedPages& shared);
  // Reads the `sharedPages` children of a description's `wizards` element into `into`, each
  // under its "name" with the pages that load; a later set of a name replaces the earlier one.
  // A set without a name is left out, and a page that fails to read is logged and ends its set.
  static void LoadSharedPages(const xml::XmlElement& wizards, SharedPages& into);
  // Translates the messages of the before-add validators and the commands' descriptions.
  void Localize(const ILanguageDataProvider* provider) override;
  // Loaded and named; the plug-in keeps no other descriptor.
  bool IsLoaded() const { return loaded_ && !name_.empty(); }

  const std::string& GetName() const { return name_; }
  const std::string& GetDeviceType() const { return deviceType_; }
  const std::string& GetDefaultHelpID() const { return defaultHelpId_; }
  const Commands& GetFinishedCommands() const { return finishedCommands_; }
  const Commands& GetRollBackCommands() const { return rollBackCommands_; }
  const Commands& GetBeforeAddCommands() const { return beforeAddCommands_; }
  const Pages& GetPages() const { return pages_; }
  const SharedPtr<Validators>& GetBeforeAddValidators() const { return beforeAddValidators_; }

 private:
  bool loaded_ = false;
  std::string name_;
  std::string deviceType_;
  std::string defaultHelpId_;
  Commands finishedCommands_;
  Commands rollBackCommands_;
  Commands beforeAddCommands_;
  Pages pages_;
  SharedPtr<Validators> beforeAddValidators_;
};
