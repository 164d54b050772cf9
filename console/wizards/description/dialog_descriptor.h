#pragma once

#include <string>
#include <vector>

#include "console/plugins/expressions/localizable_description.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class WizardPageControl;
class WizardValidatorCondition;

// A `dialog` of a plug-in description's `dialogs`: a set of controls and validators that a
// wizard shows as a modal dialog (a dialog button) or only checks (`runDialogsValidators`).
// Its controls are templates, never placed: every dialog made from it works on clones; its
// validators are shared. Read once with its plug-in; user-interface thread.
class DialogDescriptor : public ISerializable, public ILocalizableDescription {
 public:
  using Controls = std::vector<SharedPtr<WizardPageControl>>;
  using Validators = std::vector<SharedPtr<WizardValidatorCondition>>;
  static constexpr int kDefaultHeight = 360;
  static constexpr int kDefaultWidth = 520;

  DialogDescriptor();
  ~DialogDescriptor() override;

  bool Save(const xml::XmlElement&) const override { return true; }
  // "name", "titleID", "deviceType", "helpID", "height", "width", the `controls` (names the
  // control factory does not know are skipped) and the `validators`. A reading that fails is
  // logged with the dialog's name and leaves the descriptor not loaded.
  bool Load(const xml::XmlElement& element) override;
  void Localize(const ILanguageDataProvider*) override {}

  // Loaded, and with a name.
  bool IsValid() const { return loaded_ && !name_.empty(); }
  const std::string& GetName() const { return name_; }
  const std::string& GetTitleId() const { return titleId_; }
  const std::string& GetDeviceType() const { return deviceType_; }
  const std::string& GetHelpId() const { return helpId_; }
  int GetHeight() const { return height_; }
  int GetWidth() const { return width_; }
  // The shared list itself.
  const SharedPtr<Validators>& GetValidators() const { return validators_; }
  // Replaces `controls` with clones of the templates, nested ones after their containers;
  // nothing for a null list.
  void CloneControlsInto(const SharedPtr<Controls>& controls) const;

 private:
  bool loaded_ = false;
  std::string name_;
  std::string titleId_;
  std::string deviceType_;
  std::string helpId_;
  int height_ = kDefaultHeight;
  int width_ = kDefaultWidth;
  SharedPtr<Controls> controls_;
  SharedPtr<Validators> validators_;
};
