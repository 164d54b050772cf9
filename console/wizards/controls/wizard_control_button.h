#pragma once

#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/values/ziz_nothing.h"

// The control of "button": a push button without value; a click runs its OnValueChanged
// handler and then, through the page, its OnButtonClicked one. User-interface thread.
class WizardControlButton : public WizardPageControl {
 public:
  static constexpr uint16_t kButtonBaseId = 3081;
  static constexpr int kLastButtonId = 3100;

  WizardControlButton() = default;
  WizardControlButton& operator=(const WizardControlButton&) = delete;

  WizardPageControl* Clone() const override { return new WizardControlButton(*this); }
  // Appends an empty `button`.
  bool Save(const xml::XmlElement& element) const override;
  bool PlaceOnPage(ControlRenderContext* context) override;
  // A click (code 4) runs the OnValueChanged handler and is handled; other codes are not.
  bool HandleCommand(int code, int windowId) override;
  // The page's click on the button's own window: the same as HandleCommand, then the page runs
  // the OnButtonClicked handler.
  bool CheckChange(int code) override;
  void SetValue(const std::string&) override {}
  bool IsValueChanged() const override { return false; }
  void LoadFromContext() override {}
  ZIZType* GetValueObject() override { return &nothing_; }
  void StoreWindowValue() override {}
  void ShowValue() override {}

 protected:
  WizardControlButton(const WizardControlButton& other) = default;

 private:
  ZIZNothing nothing_;
};
