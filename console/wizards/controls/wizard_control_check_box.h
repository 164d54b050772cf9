#pragma once

#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/values/ziz_boolean.h"

namespace ui {
class CheckBox;
}

// The control of "checkBox": a check box whose caption is its own text and whose value is a
// boolean bound to a wizard parameter, unset until it is first given. Its window tells the page
// when it is enabled or disabled (code 10, the page's OnStateChanged). User-interface thread.
class WizardControlCheckBox : public WizardPageControl {
 public:
  static constexpr uint16_t kCheckBoxBaseId = 3011;
  static constexpr int kLastCheckBoxId = 3030;
  // What the box adds to its caption's width when it is as wide as its text.
  static constexpr int kBoxAllowance = 18;

  WizardControlCheckBox() = default;
  WizardControlCheckBox& operator=(const WizardControlCheckBox&) = delete;

  WizardPageControl* Clone() const override { return new WizardControlCheckBox(*this); }
  // Appends `checkBox` with a `bool` child holding the value.
  bool Save(const xml::XmlElement& element) const override;
  bool PlaceOnPage(ControlRenderContext* context) override;
  // The base's parameter name, then the value expression read as a boolean.
  void EvaluateValue(IWizardExecutionContext* context) override;
  // The bound parameter, or the initial value when it is empty; shown; then OnValueChanged.
  void LoadFromContext() override;
  // Sets the value; shown, with OnValueChanged, only while the page is visible.
  void SetValue(const std::string& text) override;
  bool IsValueChanged() const override;
  ZIZType* GetValueObject() override { return &value_; }
  void GetDisplayText(std::string& text) const override { text = value_.GetText(); }
  void StoreWindowValue() override;
  void ShowValue() override;

 protected:
  WizardControlCheckBox(const WizardControlCheckBox& other) = default;

 private:
  ui::CheckBox* Box() const;
  bool IsChecked() const;

  ZIZThreeStateBoolean value_;
  ZIZBoolean initialValue_;
};
