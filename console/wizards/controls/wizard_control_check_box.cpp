#include "console/wizards/controls/wizard_control_check_box.h"

#include <memory>

#include "console/pages/controls/control_render_context.h"
#include "console/pages/controls/microsoft_wizard_render_metrix.h"
#include "console/plugins/expressions/expression.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/static_text.h"
#include "platform/ui/markup/text_metrics.h"
#include "platform/ui/window/geometry.h"
#include "platform/ui/window/messages.h"

namespace {

// The box's window: it tells its page of every enabling and disabling of itself (code 10),
// which the page turns into the control's OnStateChanged, whoever changed the state.
class WizardControlCheckBoxWnd : public ui::CheckBox {
 public:
  static constexpr int kStateChangedCode = 10;

  intptr_t WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
    const intptr_t result = ui::CheckBox::WindowProc(message, wparam, lparam);
    if (message == ui::msg::kEnable && parent() != nullptr) {
      parent()->Send(ui::msg::kCommand, ui::MakeParam(id(), kStateChangedCode), static_cast<intptr_t>(handle()));
    }
    return result;
  }
};

}  // namespace

bool WizardControlCheckBox::Save(const xml::XmlElement& element) const {
  xml::XmlElement parent = element;
  xml::XmlElement box = parent.AppendChild("checkBox");
  if (!box.IsValid()) return false;
  return value_.Save(box.AppendChild("bool"));
}

ui::CheckBox* WizardControlCheckBox::Box() const {
  return static_cast<ui::CheckBox*>(GetControlWindow());
}

bool WizardControlCheckBox::IsChecked() const { return Box()->GetCheck() == 1; }

bool WizardControlCheckBox::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  auto box = std::make_unique<WizardControlCheckBoxWnd>();
  const int id = AllocateRoutedWindowId(*this, kCheckBoxBaseId, kLastCheckBoxId, box.get());
  if (id == WizardPageTemplate::kNoIdLeft) {
    SetRendered();
    return true;
  }
  const WizardPageControlPosition& position = GetPosition();
  // The default x of -1 starts the box one pixel left of the cursor, as descriptions expect.
  const int left = AddHeld(context->x(), position.x);
  int width = position.width;
  if (width == -2) width = position.keepRenderLine ? -1 : context->GetAvailableWidth();
  const int height = position.height != -1 ? position.height
                                            : LayoutMetric(*context, WizardMetric::kCheckBoxHeight);
  const WizardControlDescriptor& description = GetDescriptor();
  const uint32_t style =
      ControlWindowStyle(description, !description.enabled || !description.editable);
  const int created = width == -1 ? 0 : width;
  box->Create(context->GetParent(), id, GetCaption(),
              ui::Rect::FromSize(left, context->y(), created, height), style);
  int counted = width;
  if (width == -1) {
    width = AddHeld(
        ui::markup::MeasureText(ui::StripMnemonics(GetCaption()), ui::markup::FontSpec()).width,
        kBoxAllowance);
    box->Move(ui::Rect::FromSize(left, context->y(), width, height));
    counted = AddHeld(width, position.x);
  }
  SetControlWindow(std::move(box), id);
  AdvancePastControl(*context, position, counted, height);
  SetRendered();
  return true;
}

void WizardControlCheckBox::EvaluateValue(IWizardExecutionContext* context) {
  WizardPageControl::EvaluateValue(context);
  initialValue_.SetValueText(Expression(GetValueText()).Evaluate(context));
}

void WizardControlCheckBox::LoadFromContext() {
  WizardExecutionContext* context = GetExecutionContext();
  const std::string text =
      context != nullptr ? context->GetParameterValue(GetParameterName()) : std::string();
  if (text.empty()) {
    value_ = initialValue_.GetValue();
  } else {
    value_.SetValueText(text);
  }
  ShowValue();
  RunEventHandler(kWizardEventValueChanged);
}

void WizardControlCheckBox::SetValue(const std::string& text) {
  // Any text sets the value: a word that is no boolean reads as false.
  ZIZBoolean read;
  read.SetValueText(text);
  value_ = read.GetValue();
  WizardPageTemplate* page = GetPage();
  if (page == nullptr || !page->IsCreated() || !page->IsVisible()) return;
  ShowValue();
  RunEventHandler(kWizardEventValueChanged);
}

bool WizardControlCheckBox::IsValueChanged() const {
  return IsRendered() && Box() != nullptr && IsChecked() != value_.GetValue();
}

void WizardControlCheckBox::StoreWindowValue() {
  if (IsValueChanged()) value_ = IsChecked();
}

void WizardControlCheckBox::ShowValue() {
  if (!IsRendered() || Box() == nullptr) return;
  Box()->SetCheck(value_.GetValue() ? 1 : 0);
}
