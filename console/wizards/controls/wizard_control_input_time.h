#pragma once

#include "console/wizards/controls/wizard_control_input_box.h"

// The control of "inputTime": an edit box for a time of day "HH:MM" under the mask "00:00",
// at most five characters, whose text must match kTimePattern. The value is the bound
// parameter's, or the default: the current local time when the value expression gives exactly
// "Now" (evaluated again each time the page's controls are), else none. User-interface thread.
class WizardControlInputTime : public WizardControlInputBox {
 public:
  static constexpr uint16_t kTimeBaseId = 4040;
  static constexpr int kLastTimeId = 4059;
  static constexpr int kTimeBoxHeight = 22;
  static constexpr int kMaxLength = 5;
  static constexpr const char* kTimePattern = "^([01][0-9]|2[0-3])[:]([0-5][0-9])$";
  static constexpr const char* kMask = "00:00";

  WizardControlInputTime() = default;
  WizardControlInputTime& operator=(const WizardControlInputTime&) = delete;

  bool Load(const xml::XmlElement& element) override;
  bool Save(const xml::XmlElement&) const override { return true; }
  WizardPageControl* Clone() const override { return new WizardControlInputTime(*this); }
  bool PlaceOnPage(ControlRenderContext* context) override;
  void GetRenderHeight(ControlRenderContext* context, ui::Size& size) override;
  // The parameter name, then the default: the current time for a value expression of "Now".
  void EvaluateValue(IWizardExecutionContext* context) override;
  void ApplyAutoValue() override {}
  // The window shows another value than the held one (an empty box shows none).
  bool IsValueChanged() const override;
  // The window's text, nothing kept in a history.
  void StoreWindowValue() override;
  // The value shown under the mask again.
  void ShowValue() override;

 protected:
  WizardControlInputTime(const WizardControlInputTime& other) = default;
  uint16_t EditBaseId() const override { return kTimeBaseId; }
  int LastEditId() const override { return kLastTimeId; }

 private:
  std::string ShownValue() const;
};
