#pragma once

#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/values/ziz_text.h"

class CalendarCtrlEx;

// The control of "calendar": the console's masked date box ("MM/DD/YYYY" with a drop-down
// picker). The value is the bound parameter's, or the default: today's local date when the
// value expression gives exactly "Now" (evaluated again each time the page's controls are, so
// it follows the day the page is shown), else none. User-interface thread.
class WizardControlCalendar : public WizardPageControl {
 public:
  static constexpr uint16_t kDateBaseId = 4040;
  static constexpr int kLastDateId = 4059;

  WizardControlCalendar() = default;
  WizardControlCalendar& operator=(const WizardControlCalendar&) = delete;

  bool Save(const xml::XmlElement&) const override { return true; }
  WizardPageControl* Clone() const override { return new WizardControlCalendar(*this); }
  bool PlaceOnPage(ControlRenderContext* context) override;
  void SetValue(const std::string& text) override;
  // The window shows another text than the value (exact comparison).
  bool IsValueChanged() const override;
  void GetRenderHeight(ControlRenderContext* context, ui::Size& size) override;
  void GetRenderWidth(ControlRenderContext* context, int& width) override;
  void GetRenderOrigin(ControlRenderContext* context, ui::Point& origin) override;
  void AdvanceLayout(ControlRenderContext* context, const ui::Size& size) override;
  void EvaluateValue(IWizardExecutionContext* context) override;
  void LoadFromContext() override;
  ZIZType* GetValueObject() override { return &value_; }
  void GetDisplayText(std::string& text) const override { text = value_.GetText(); }
  void StoreWindowValue() override;
  void ShowValue() override;

  CalendarCtrlEx* GetDateBox() const;

 protected:
  WizardControlCalendar(const WizardControlCalendar& other) = default;

 private:
  ZIZText value_;
  ZIZText defaultValue_;
};
