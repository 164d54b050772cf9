#include "console/wizards/controls/wizard_control_input_time.h"

#include "console/pages/controls/console_edit_tool_tip.h"
#include "console/pages/controls/control_render_context.h"
#include "console/plugins/expressions/expression.h"
#include "console/wizards/controls/local_now_texts.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "foundation/xml/element.h"
#include "platform/ui/window/geometry.h"

bool WizardControlInputTime::Load(const xml::XmlElement& element) {
  // The box takes no attributes of the text input: only the common description.
  return WizardPageControl::Load(element);
}

bool WizardControlInputTime::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardControlInputBox::PlaceOnPage(context);
  if (ConsoleEditToolTip* edit = GetEdit(); edit != nullptr && edit->IsCreated()) {
    edit->SetPattern(kTimePattern);
    edit->SetMask(kMask);
    edit->SetText(LocalTimeText());
    edit->SetLimitText(kMaxLength);
  }
  return true;
}

void WizardControlInputTime::GetRenderHeight(ControlRenderContext*, ui::Size& size) {
  const int height = GetPosition().height;
  size.height = height != -1 ? height : kTimeBoxHeight;
}

void WizardControlInputTime::EvaluateValue(IWizardExecutionContext* context) {
  WizardPageControl::EvaluateValue(context);
  if (Expression(GetValueText()).Evaluate(context) == "Now") InitialValue().SetValue(LocalTimeText());
}

void WizardControlInputTime::StoreWindowValue() {
  const ConsoleEditToolTip* edit = GetEdit();
  if (GetPage() != nullptr && edit != nullptr && edit->IsCreated()) Value().SetValue(ShownValue());
}

std::string WizardControlInputTime::ShownValue() const {
  const ConsoleEditToolTip* edit = GetEdit();
  return edit != nullptr && edit->IsCreated() ? MaskedBoxValue(edit->GetText(), kMask) : std::string();
}

bool WizardControlInputTime::IsValueChanged() const {
  return GetPage() != nullptr && GetEdit() != nullptr && ShownValue() != GetValue().GetText();
}

void WizardControlInputTime::ShowValue() {
  ConsoleEditToolTip* edit = GetEdit();
  if (GetPage() == nullptr || edit == nullptr || !edit->IsCreated()) return;
  edit->SetMask(kMask);
  edit->SetText(Value().GetText());
}
