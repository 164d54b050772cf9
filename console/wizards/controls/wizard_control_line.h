#pragma once

#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/values/ziz_nothing.h"

// The control of "line": an etched horizontal rule between parts of a page (1 pixel high and as
// wide as the page's row unless the position says otherwise). It has no value. User-interface
// thread.
class WizardControlLine : public WizardPageControl {
 public:
  WizardControlLine() = default;
  WizardControlLine& operator=(const WizardControlLine&) = delete;

  // Appends an empty "line".
  bool Save(const xml::XmlElement& element) const override;
  WizardPageControl* Clone() const override { return new WizardControlLine(*this); }
  bool PlaceOnPage(ControlRenderContext* context) override;
  void SetValue(const std::string& text) override { WizardPageControl::SetValue(text); }
  bool IsValueChanged() const override { return false; }
  void LoadFromContext() override {}
  ZIZType* GetValueObject() override { return &nothing_; }
  void StoreWindowValue() override {}
  void ShowValue() override {}

 protected:
  WizardControlLine(const WizardControlLine& other) = default;

 private:
  ZIZNothing nothing_;
};
