/*
 * Shows a number as a step on a track bar and turns the bar's step back into that number. Load and
 * Localize gather the range and the texts, and PlaceOnPage builds the bar, its side texts and its
 * end labels from them, so both have to come first. EvaluateValue, LoadFromContext, SetValue and
 * SetPosition pass their number through TakeValue, and the last three then call ShowValue to bring
 * the caption and the bar up to date. StoreWindowValue goes the other way, from the bar's position
 * through SetPosition.
 */
#include "console/wizards/controls/wizard_control_slider_bar.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "console/pages/controls/control_render_context.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/plugins/expressions/expression.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/text/number_text.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/slider.h"
#include "platform/ui/controls/static_text.h"
#include "platform/ui/window/geometry.h"

namespace {

// The layout of the bar's texts, in pixels.
constexpr int kBarTop = 10;
constexpr int kLeftCaptionWidth = 90;
constexpr int kLeftCaptionHeight = 100;
// Leaves 10 pixels between the left caption, 90 wide, and the bar.
constexpr int kLeftIndent = 100;
constexpr int kRightCaptionLeft = 355;
constexpr int kRightCaptionWidth = 80;
constexpr int kRightCaptionHeight = 90;
constexpr int kRightRoom = 100;
constexpr int kMinimumLabelWidth = 60;
constexpr int kMaximumLabelWidth = 40;
// Half the width of the maximum's label, so that the label is centred on the bar's right end.
constexpr int kMaximumLabelInset = 20;

// The slider is given its ends and position as int; a 64-bit number beyond that is held at the
// nearest limit instead of losing its upper bits.
int Clamped(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

}  // namespace

bool WizardControlSliderBar::Load(const xml::XmlElement& element) {
  if (!WizardPageControl::Load(element)) return false;
  const xml::XmlElement range = FirstChildNamed(element, "range", false);
  // Without this child the members keep their defaults: both ends 0, end labels shown, and a
  // coefficient that counts as 1.
  if (range.IsValid()) {
    minimum_ = range.GetAttributeInt("minValue", 0);
    maximum_ = range.GetAttributeInt("maxValue", 0);
    showRange_ = range.GetAttributeBool("showRange", true);
    tickCoefficient_ = range.GetAttributeInt("tickCoefficient", 0);
  }
  const xml::XmlElement captions = FirstChildNamed(element, "additionalCaption", false);
  if (captions.IsValid()) {
    leftCaptionKey_ = captions.GetAttribute("leftCaption", "");
    rightCaptionKey_ = captions.GetAttribute("rightCaption", "");
  }
  // Has to follow the base reading, since the caption copies the width of the position.
  WizardControlDescriptor& description = Descriptor();
  description.caption.position = WizardPageControlCaption::kAbove;
  description.caption.width = description.position.width;
  ticks_ = true;
  return true;
}

void WizardControlSliderBar::Localize(const ILanguageDataProvider* provider) {
  WizardPageControl::Localize(provider);
  const ILanguageDataProvider& texts = provider != nullptr ? *provider : GetLocalizationManager();
  // An empty key gives an empty caption, for which PlaceOnPage creates no text and sets no room
  // aside.
  leftCaption_ = leftCaptionKey_.empty() ? std::string() : texts.GetText(leftCaptionKey_);
  rightCaption_ = rightCaptionKey_.empty() ? std::string() : texts.GetText(rightCaptionKey_);
}

ui::Slider* WizardControlSliderBar::GetTrackBar() const {
  // The cast needs no check of the type, because PlaceOnPage hands over a Slider as the control's
  // window; before that the result is null.
  return static_cast<ui::Slider*>(GetControlWindow());
}

void WizardControlSliderBar::GetRenderHeight(ControlRenderContext* context, ui::Size& size) {
  const int height = GetPosition().height;
  // A height of -1 means none was given: the room is then one track bar and two label heights.
  size.height = height != -1 ? height
                             : AddHeld(LayoutMetric(*context, WizardMetric::kTrackBarHeight),
                                       2 * LayoutMetric(*context, WizardMetric::kLabelHeight));
}

void WizardControlSliderBar::GetRenderWidth(ControlRenderContext* context, int& width) {
  const int given = GetPosition().width;
  // A width of -2 asks for all that is available. The 2 extra pixels, with the origin moved 1 to
  // the left, widen the box by one pixel on either side.
  width = AddHeld(given != -2 ? given : context->GetAvailableWidth(), 2);
}

void WizardControlSliderBar::GetRenderOrigin(ControlRenderContext* context, ui::Point& origin) {
  origin = ui::Point{AddHeld(context->x(), -1), context->y()};
}

void WizardControlSliderBar::AdvanceLayout(ControlRenderContext* context, const ui::Size& size) {
  AdvancePastControl(*context, GetPosition(), size.width, size.height);
  SetRendered();
}

int WizardControlSliderBar::CreateText(ControlRenderContext& context, const std::string& text,
                                       const ui::Rect& rect) {
  auto window = std::make_unique<ui::StaticText>();
  WizardPageTemplate* page = GetPage();
  // The texts raise no event: past their range they go without an id rather than take one of
  // the next kind's.
  int id = page != nullptr ? page->AllocateControlIdWithin(kTextBaseId, kLastTextId, window.get()) : 0;
  if (id == WizardPageTemplate::kNoIdLeft) id = 0;
  window->Create(context.GetParent(), id, text, rect, 0);
  OwnWindow(std::move(window));
  return id;
}

bool WizardControlSliderBar::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  auto bar = std::make_unique<ui::Slider>();
  const int id = AllocateRoutedWindowId(*this, kTrackBarBaseId, kLastTrackBarId, bar.get());
  if (id == WizardPageTemplate::kNoIdLeft) {
    // Marked as rendered although nothing was made, so that later calls do not try again; the
    // window stays null, which StoreWindowValue and ShowValue check for.
    SetRendered();
    return true;
  }
  ui::Size size;
  GetRenderHeight(context, size);
  const WizardPageControlPosition& position = GetPosition();
  OffsetByPosition(*context, position);
  ui::Size caption;
  CreateCaption(context, size, caption);
  int width = 0;
  GetRenderWidth(context, width);
  ui::Point origin;
  GetRenderOrigin(context, origin);
  const int x = origin.x;
  int y = AddHeld(origin.y, kBarTop);
  const WizardControlDescriptor& description = GetDescriptor();
  uint32_t style = ControlWindowStyle(description, !description.enabled);
  if (ticks_) style |= ui::cs::kAutoTicks;
  int indent = 0;
  if (!leftCaption_.empty()) {
    leftCaptionId_ = CreateText(*context, leftCaption_,
                                ui::Rect::FromSize(x, y, kLeftCaptionWidth, kLeftCaptionHeight));
    indent = kLeftIndent;
  }
  if (!rightCaption_.empty()) {
    rightCaptionId_ = CreateText(
        *context, rightCaption_,
        ui::Rect::FromSize(x + kRightCaptionLeft, y, kRightCaptionWidth, kRightCaptionHeight));
    // A position width of 400 arrives here as 402. With both captions it becomes 402 - (100 + 100)
    // = 202, so the bar runs from x + 100 to x + 302 and ends before the right caption at x + 355.
    width = AddHeld(width, -(indent + kRightRoom));
  }
  const int barHeight = LayoutMetric(*context, WizardMetric::kTrackBarHeight);
  bar->Create(context->GetParent(), id, "", ui::Rect::FromSize(x + indent, y, width, barHeight),
              style);
  // The ends are steps, not values: the coefficient is not applied to them, nor to the labels
  // below.
  bar->SetRange(Clamped(minimum_), Clamped(maximum_));
  if (ticks_) bar->SetTicFreq(1);
  SetControlWindow(std::move(bar), id);
  y = AddHeld(y, barHeight);
  if (showRange_) {
    const int labelHeight = LayoutMetric(*context, WizardMetric::kLabelHeight);
    minimumLabelId_ = CreateText(*context, Int64ToString(minimum_),
                                 ui::Rect::FromSize(x + indent, y, kMinimumLabelWidth, labelHeight));
    maximumLabelId_ = CreateText(
        *context, Int64ToString(maximum_),
        ui::Rect::FromSize(x + indent + width - kMaximumLabelInset, y, kMaximumLabelWidth,
                           labelHeight));
  }
  AdvanceLayout(context, ui::Size{width, size.height});
  return true;
}

// Keeps the plain number and the value object equal. GetValueObject and GetDisplayText read the
// object, so a change to value_ alone would not reach them.
void WizardControlSliderBar::TakeValue(int64_t value) {
  value_ = value;
  valueObject_.SetValue(value);
}

void WizardControlSliderBar::EvaluateValue(IWizardExecutionContext* context) {
  WizardPageControl::EvaluateValue(context);
  TakeValue(StrToInt64(Expression(GetValueText()).Evaluate(context), 0));
  // LoadFromContext falls back on this number, so the evaluation has to come before it.
  initialValue_ = value_;
}

void WizardControlSliderBar::LoadFromContext() {
  const std::string text = BoundParameterValue();
  const int64_t stored = StrToInt64(text, 0);
  TakeValue(stored != 0 ? stored : initialValue_);
  ShowValue();
}

void WizardControlSliderBar::SetValue(const std::string& text) {
  TakeValue(StrToInt64(text, 0));
  ShowValue();
}

void WizardControlSliderBar::SetPosition(int64_t step) {
  // Held at the limits: a step and coefficient from a description may not wrap.
  const int64_t coefficient = Coefficient();
  // The coefficient is at least 1, so the division is defined, and no step within the limit can
  // multiply past INT64_MAX. Step 5 with a coefficient of 100 gives 500.
  const int64_t limit = INT64_MAX / coefficient;
  TakeValue(std::clamp<int64_t>(step, -limit, limit) * coefficient);
  ShowValue();
}

void WizardControlSliderBar::StoreWindowValue() {
  ui::Slider* bar = GetTrackBar();
  // Without a created bar there is no position to read, and the value stays as it was.
  if (GetPage() == nullptr || bar == nullptr || !bar->IsCreated()) return;
  SetPosition(bar->GetPos());
}

void WizardControlSliderBar::ShowValue() {
  // A value may be set before the control is on a page; then only the number is kept.
  if (GetPage() == nullptr) return;
  ui::Window* caption = GetCaptionWindow();
  if (caption != nullptr && caption->IsCreated()) {
    const std::string number = Int64ToString(value_);
    caption->SetText(FillTwoTexts(GetCaption(), number, number));
  }
  ui::Slider* bar = GetTrackBar();
  // The division drops the remainder: with a coefficient of 100, a value of 250 shows step 2, and
  // the next StoreWindowValue makes it 200.
  if (bar != nullptr && bar->IsCreated()) bar->SetPos(Clamped(value_ / Coefficient()));
}
