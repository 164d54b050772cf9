#pragma once

#include <cstdint>
#include <string>

#include "console/wizards/controls/wizard_page_control.h"
#include "foundation/values/ziz_numeric.h"

namespace ui {
class Slider;
struct Rect;
}

// The control of "sliderBar": a horizontal track bar that chooses a step from "minValue" to
// "maxValue"; the value is the step times "tickCoefficient" (a coefficient below 1 counts as
// 1). Texts may stand left and right of the bar, the range's ends are labelled below it, and
// the caption above it shows the value in place of its "%s". User-interface thread.
class WizardControlSliderBar : public WizardPageControl {
 public:
  static constexpr uint16_t kTrackBarBaseId = 3262;
  static constexpr int kLastTrackBarId = 3271;
  static constexpr uint16_t kTextBaseId = 3272;
  static constexpr int kLastTextId = 3281;

  WizardControlSliderBar() = default;
  WizardControlSliderBar& operator=(const WizardControlSliderBar&) = delete;

  // The base reading, then "range" and "additionalCaption"; the caption goes above the bar, as
  // wide as the position.
  bool Load(const xml::XmlElement& element) override;
  WizardPageControl* Clone() const override { return new WizardControlSliderBar(*this); }
  void Localize(const ILanguageDataProvider* provider) override;
  bool PlaceOnPage(ControlRenderContext* context) override;
  void SetValue(const std::string& text) override;
  // Every commit takes the bar's position.
  bool IsValueChanged() const override { return true; }
  void GetRenderHeight(ControlRenderContext* context, ui::Size& size) override;
  void GetRenderWidth(ControlRenderContext* context, int& width) override;
  void GetRenderOrigin(ControlRenderContext* context, ui::Point& origin) override;
  void AdvanceLayout(ControlRenderContext* context, const ui::Size& size) override;
  void EvaluateValue(IWizardExecutionContext* context) override;
  // The parameter's number; 0 counts as none and gives the initial value.
  void LoadFromContext() override;
  ZIZType* GetValueObject() override { return &valueObject_; }
  void GetDisplayText(std::string& text) const override { text = valueObject_.GetText(); }
  void StoreWindowValue() override;
  void ShowValue() override;

  // The value of step `step`; shown.
  void SetPosition(int64_t step);
  int64_t GetValue() const { return value_; }
  ui::Slider* GetTrackBar() const;

 protected:
  WizardControlSliderBar(const WizardControlSliderBar& other) = default;

 private:
  void TakeValue(int64_t value);
  int64_t Coefficient() const { return tickCoefficient_ >= 1 ? tickCoefficient_ : 1; }
  int CreateText(ControlRenderContext& context, const std::string& text, const ui::Rect& rect);

  int64_t value_ = 0;
  ZIZNumeric valueObject_;
  int64_t initialValue_ = 0;
  int64_t minimum_ = 0;
  int64_t maximum_ = 0;
  bool ticks_ = true;
  int minimumLabelId_ = 0;
  int maximumLabelId_ = 0;
  std::string leftCaptionKey_;
  std::string rightCaptionKey_;
  std::string leftCaption_;
  std::string rightCaption_;
  int leftCaptionId_ = 0;
  int rightCaptionId_ = 0;
  bool showRange_ = true;
  int64_t tickCoefficient_ = 0;
};
