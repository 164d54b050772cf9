#pragma once

#include <string>

#include "console/wizards/controls/wizard_control_input_box.h"
#include "foundation/memory/shared_ptr.h"

namespace ui {
class CheckBox;
}

// The `alias` element of a target-name input as read.
struct TargetAliasDescriptor {
  std::string value;
  std::string paramName;
  std::string paramCaption;
  std::string caption;
  bool isLocal = true;
  bool isAutoGenerateTargetNameActive = true;
};

// The control of "targetInputBox": the name (IQN) of a new target, with an alias box above it
// and a check box below the alias that chooses between a generated and a typed name. While
// the name is generated it follows every change of the alias: the template (the evaluated
// "value", before the first refresh the naming authority followed by ":%s-%s") filled with
// the server's host name and the alias, kept to IQN characters, and the name's edit box is
// disabled. The page cannot be left with a name that is no valid IQN or an empty alias.
// User-interface thread.
class WizardControlInputTargetName : public WizardControlInputBox {
 public:
  static constexpr uint16_t kCheckBoxBaseId = 3011;
  static constexpr int kLastCheckBoxId = 3030;

  WizardControlInputTargetName();
  ~WizardControlInputTargetName() override;
  WizardControlInputTargetName& operator=(const WizardControlInputTargetName&) = delete;

  // The input box's reading, then "hostNameField" of "value", the caption moved to the check
  // box and the `alias` child, from which the alias box is made.
  bool Load(const xml::XmlElement& element) override;
  WizardPageControl* Clone() const override { return new WizardControlInputTargetName(*this); }
  void Localize(const ILanguageDataProvider* provider) override;
  // The alias box, the check box, then the name's edit box.
  bool PlaceOnPage(ControlRenderContext* context) override;
  // A refresh (7, raised by every change of the alias) generates the name while generation is
  // on.
  bool HandleEvent(int code) override;
  // Kept to IQN characters.
  void SetValue(const std::string& text) override;
  void EvaluateValue(IWizardExecutionContext* context) override;
  // A click of the check box switches generation.
  bool HandleCommand(int code, int windowId) override;
  bool Validate(std::string& errorText) override;
  // The input box's, then the alias box's, and the check box back to the description's state.
  void LoadFromContext() override;
  void AddChildControlsTo(std::vector<SharedPtr<WizardPageControl>>& controls) override;

  // The template filled with the host name and the alias's window text.
  std::string MakeTargetName() const;
  bool IsAutoGenerateActive() const { return autoGenerateActive_; }
  const SharedPtr<WizardPageControl>& GetAliasBox() const { return aliasBox_; }
  ui::CheckBox* GetCheckBox() const { return checkBox_; }

 protected:
  WizardControlInputTargetName(const WizardControlInputTargetName& other);

 private:
  void ApplyAutoGenerateState(bool active);

  SharedPtr<TargetAliasDescriptor> aliasDescriptor_;
  int checkBoxId_ = 0;
  ui::CheckBox* checkBox_ = nullptr;
  SharedPtr<WizardPageControl> aliasBox_;
  bool autoGenerateActive_ = true;
  std::string checkBoxCaptionKey_;
  std::string hostNameField_;
  std::string checkBoxText_;
  std::string template_;
};
