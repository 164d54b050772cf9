/*
 * Edits a date in a masked box and keeps it as the control's value. The value moves both ways:
 * SetValue and LoadFromContext set it and call ShowValue, while StoreWindowValue takes it back
 * from the box. Without a page or a created box the value can still be set, and the window steps
 * do nothing.
 */
#include "console/wizards/controls/wizard_control_calendar.h"

#include <memory>

#include "console/pages/controls/calendar_ctrl_ex.h"
#include "console/pages/controls/control_render_context.h"
#include "console/plugins/expressions/expression.h"
#include "console/wizards/controls/local_now_texts.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/window/geometry.h"

CalendarCtrlEx* WizardControlCalendar::GetDateBox() const {
  // The unchecked cast relies on PlaceOnPage, which installs a CalendarCtrlEx as the window; a
  // null window stays null.
  return static_cast<CalendarCtrlEx*>(GetControlWindow());
}

bool WizardControlCalendar::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  auto box = std::make_unique<CalendarCtrlEx>();
  const int id = AllocateRoutedWindowId(*this, kDateBaseId, kLastDateId, box.get());
  if (id == WizardPageTemplate::kNoIdLeft) {
    SetRendered();
    return true;
  }
  ui::Size size;
  GetRenderHeight(context, size);
  // The origin is later computed from the context alone, so whatever shifts the context has to
  // happen before GetRenderOrigin.
  OffsetByPosition(*context, GetPosition());
  ui::Size caption;
  CreateCaption(context, size, caption);
  GetRenderWidth(context, size.width);
  ui::Point origin;
  GetRenderOrigin(context, origin);
  const WizardControlDescriptor& description = GetDescriptor();
  uint32_t style = ControlWindowStyle(description, !description.enabled) | ui::cs::kBorder;
  // Read-only and not editable have the same effect here, and neither disables the box.
  if (description.readonly || !description.editable) style |= ui::cs::kReadOnly;
  box->Create(style, ui::Rect::FromSize(origin.x, origin.y, size.width, size.height), context->GetParent(), id);
  SetControlWindow(std::move(box), id);
  AdvanceLayout(context, size);
  SetRendered();
  return true;
}

void WizardControlCalendar::GetRenderHeight(ControlRenderContext* context, ui::Size& size) {
  size.height = EditBoxHeight(*context, GetPosition());
}

void WizardControlCalendar::GetRenderWidth(ControlRenderContext* context, int& width) {
  width = EditBoxWidth(*context, GetPosition());
}

void WizardControlCalendar::GetRenderOrigin(ControlRenderContext* context, ui::Point& origin) {
  origin = EditBoxOrigin(*context);
}

void WizardControlCalendar::AdvanceLayout(ControlRenderContext* context, const ui::Size& size) {
  AdvancePastControl(*context, GetPosition(), size.width, size.height);
}

void WizardControlCalendar::SetValue(const std::string& text) {
  value_.SetValue(text);
  ShowValue();
}

bool WizardControlCalendar::IsValueChanged() const {
  const CalendarCtrlEx* box = GetDateBox();
  // The box text goes through the same mask conversion as in StoreWindowValue, so the comparison
  // is between like forms. Without a box nothing counts as changed.
  return GetPage() != nullptr && box != nullptr && box->IsCreated() &&
         MaskedBoxValue(box->GetText(), CalendarCtrlEx::kMask) != value_.GetText();
}

void WizardControlCalendar::EvaluateValue(IWizardExecutionContext* context) {
  WizardPageControl::EvaluateValue(context);
  // Only a result of exactly "Now" is replaced, by the local date. It goes into the default, so it
  // shows once LoadFromContext runs and finds no bound value.
  if (Expression(GetValueText()).Evaluate(context) == "Now") defaultValue_.SetValue(LocalDateText());
}

void WizardControlCalendar::LoadFromContext() {
  const std::string bound = BoundParameterValue();
  // A bound parameter wins over the default; an empty one counts as not set.
  value_.SetValue(bound.empty() ? defaultValue_.GetText() : bound);
  ShowValue();
}

void WizardControlCalendar::StoreWindowValue() {
  const CalendarCtrlEx* box = GetDateBox();
  // Without a created box the earlier value is kept, not cleared.
  if (GetPage() != nullptr && box != nullptr && box->IsCreated()) {
    value_.SetValue(MaskedBoxValue(box->GetText(), CalendarCtrlEx::kMask));
  }
}

void WizardControlCalendar::ShowValue() {
  CalendarCtrlEx* box = GetDateBox();
  if (GetPage() != nullptr && box != nullptr && box->IsCreated()) box->SetText(value_.GetText());
}
