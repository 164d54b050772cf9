#pragma once

// A text control for the wizard engine's tests and for the tests of what reads the execution
// context: it holds a ZIZText and, once placed on a page, shows it in an edit window under the
// page's text-input ids (3031 on), with its caption. Header only, for test programs.

#include <memory>
#include <string>

#include "console/pages/controls/control_render_context.h"
#include "console/pages/controls/render_metrix.h"
#include "console/plugins/expressions/expression.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_context_parameter.h"
#include "console/wizards/controls/wizard_page_control.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/values/ziz_text.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/window/geometry.h"

class TextTestControl : public WizardPageControl {
 public:
  static constexpr uint16_t kEditBaseId = 3031;
  static constexpr int kDefaultHeight = 21;

  TextTestControl() = default;
  explicit TextTestControl(const WizardControlSettings& settings) : WizardPageControl(settings) {}
  TextTestControl& operator=(const TextTestControl&) = delete;

  WizardPageControl* Clone() const override { return new TextTestControl(*this); }
  bool IsValueChanged() const override {
    return Edit() != nullptr && Edit()->GetText() != value_.GetText();
  }
  void LoadFromContext() override {
    WizardExecutionContext* context = GetExecutionContext();
    std::string text = context != nullptr ? context->GetParameterValue(GetParameterName()) : "";
    if (text.empty()) text = Expression(GetValueText()).Evaluate(context);
    value_.SetValueText(text);
  }
  ZIZType* GetValueObject() override { return &value_; }
  void StoreWindowValue() override {
    if (Edit() != nullptr) value_.SetValueText(Edit()->GetText());
  }
  void ShowValue() override {
    if (Edit() != nullptr) Edit()->SetText(value_.GetText());
  }
  void SetValue(const std::string& text) override {
    value_.SetValueText(text);
    ShowValue();
    WizardPageControl::SetValue(text);
  }
  bool PlaceOnPage(ControlRenderContext* context) override {
    if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
    const int lineStart = context->x();
    WizardPageControl::PlaceOnPage(context);
    const WizardPageControlPosition& position = GetPosition();
    const int height = position.height > 0 ? position.height : kDefaultHeight;
    ui::Size caption;
    CreateCaption(context, ui::Size{0, height}, caption);
    const int width = position.width > 0 ? position.width : context->GetAvailableWidth();
    auto edit = std::make_unique<ui::Edit>();
    const int id = GetPage()->AllocateControlId(kEditBaseId, edit.get());
    const int x = context->x() + std::max(position.x, 0);
    edit->Create(context->GetParent(), id, value_.GetText(),
                 ui::Rect::FromSize(x, context->y(), width, height),
                 GetDescriptor().visible ? 0 : ui::cs::kHidden);
    SetControlWindow(std::move(edit), id);
    if (position.keepRenderLine) {
      context->NextColumn(width);
    } else {
      context->NextLine(std::max(height, caption.height), 0, true);
      context->Offset(lineStart - context->x(), 0);
    }
    SetRendered();
    return true;
  }
  // Types into the window as the user would, without an event.
  void Type(const std::string& text) { Edit()->SetText(text); }

 private:
  ui::Edit* Edit() const { return static_cast<ui::Edit*>(GetControlWindow()); }
  ZIZText value_{true};
};

// Registers a control parameter `name` with the context as a page would, actual or not; a
// value the context held under that name before stays its user-defined value.
inline SharedPtr<WizardPageControl> AddTestControlParameter(WizardExecutionContext& context,
                                                            const std::string& name,
                                                            bool actual = true) {
  WizardControlSettings settings;
  settings.paramName = name;
  settings.actual = actual;
  SharedPtr<WizardPageControl> control(new TextTestControl(settings));
  control->EvaluateValue(&context);
  context.GetGenericParameters().SetValue(
      name, SharedPtr<WizardContextParameter>(new WizardContextParameter(control)));
  return control;
}
