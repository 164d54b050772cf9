#include "console/wizards/controls/wizard_control_input_box.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "console/model/configuration_manager.h"
#include "console/pages/controls/console_edit_tool_tip.h"
#include "console/pages/controls/control_render_context.h"
#include "console/pages/controls/microsoft_wizard_render_metrix.h"
#include "console/plugins/expressions/expression.h"
#include "console/services/options/options_history.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/text/number_text.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/window/geometry.h"


namespace {

// The proposal after the most recent name `latest` of the history, for the prefix: the prefix
// with the next number, the name itself when it does not start with the prefix, and nothing
// when no number follows the prefix.
bool ProposeName(const std::string& prefix, const std::string& latest, std::string& proposal) {
  if (latest.rfind(prefix, 0) != 0) {
    proposal = latest;
    return true;
  }
  const int64_t number = StrToInt64(std::string_view(latest).substr(prefix.size()), 0);
  // A number at the end of the range has no next one.
  if (number <= 0 || number == INT64_MAX) return false;
  proposal = prefix;
  proposal.append(Int64ToString(number + 1));
  return true;
}

}  // namespace

WizardControlInputBox::WizardControlInputBox() = default;
WizardControlInputBox::WizardControlInputBox(const WizardControlSettings& settings)
    : WizardPageControl(settings) {}
WizardControlInputBox::WizardControlInputBox(const WizardControlInputBox& other) = default;
WizardControlInputBox::~WizardControlInputBox() = default;

bool WizardControlInputBox::Load(const xml::XmlElement& element) {
  if (!WizardPageControl::Load(element)) return false;
  passwordChars_ = element.GetAttributeBool("passwordChars", false);
  const bool caseSensitive = element.GetAttributeBool("caseSensitive", false);
  value_.SetCaseSensitive(caseSensitive);
  initialValue_.SetCaseSensitive(caseSensitive);
  printableChars_ = element.GetAttributeBool("printableChars", false);
  return true;
}

ConsoleEditToolTip* WizardControlInputBox::GetEdit() const {
  return static_cast<ConsoleEditToolTip*>(GetControlWindow());
}

bool WizardControlInputBox::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  return PlaceEditBox(context);
}

bool WizardControlInputBox::PlaceEditBox(ControlRenderContext* context) {
  auto edit = std::make_unique<ConsoleEditToolTip>(ConsoleEditToolTip::kPrintable);
  const int id = AllocateRoutedWindowId(*this, EditBaseId(), LastEditId(), edit.get());
  if (id == WizardPageTemplate::kNoIdLeft) {
    SetRendered();
    return true;
  }
  ui::Size size;
  GetRenderHeight(context, size);
  const WizardPageControlPosition& position = GetPosition();
  OffsetByPosition(*context, position);
  ui::Size caption;
  CreateCaption(context, size, caption);
  GetRenderWidth(context, size.width);
  ui::Point origin;
  GetRenderOrigin(context, origin);
  const WizardControlDescriptor& description = GetDescriptor();
  uint32_t style = ControlWindowStyle(description, !description.enabled);
  if (passwordChars_) style |= ui::cs::kPassword;
  if (description.readonly || !description.editable) style |= ui::cs::kReadOnly;
  if (description.multiline) style |= ui::cs::kMultiline;
  style |= ExtraEditStyle();
  edit->Create(context->GetParent(), id, "",
               ui::Rect::FromSize(origin.x, origin.y, size.width, size.height), style);
  edit->SetValidationEnabled(printableChars_);
  edit->SetSpecialCharsForbidden(printableChars_);
  SetControlWindow(std::move(edit), id);
  AdvanceLayout(context, size);
  SetRendered();
  return true;
}

void WizardControlInputBox::GetRenderHeight(ControlRenderContext* context, ui::Size& size) {
  size.height = EditBoxHeight(*context, GetPosition());
}

void WizardControlInputBox::GetRenderWidth(ControlRenderContext* context, int& width) {
  width = EditBoxWidth(*context, GetPosition());
}

void WizardControlInputBox::GetRenderOrigin(ControlRenderContext* context, ui::Point& origin) {
  origin = EditBoxOrigin(*context);
}

void WizardControlInputBox::AdvanceLayout(ControlRenderContext* context, const ui::Size& size) {
  AdvancePastControl(*context, GetPosition(), size.width, size.height);
}

int WizardControlInputBox::GetStandardWidth(const ControlRenderContext& context) const {
  return LayoutMetric(context, WizardMetric::kStandardInputWidth);
}

void WizardControlInputBox::SetValue(const std::string& text) {
  value_.SetValue(text);
  ShowValue();
}

bool WizardControlInputBox::IsValueChanged() const {
  const ConsoleEditToolTip* edit = GetEdit();
  return GetPage() != nullptr && edit != nullptr && edit->GetText() != value_.GetText();
}

bool WizardControlInputBox::CheckChange(int code) {
  if (code == kWizardEventValueChanging) {
    if (!IsValueChanged()) return false;
    TakeWindowText();
    return true;
  }
  const bool changed = WizardPageControl::CheckChange(code);
  // Typing took the text already: the loss of focus commits it whether it changed now or not.
  if (code == kWizardEventValueChanged) CommitToHistory();
  return changed;
}

void WizardControlInputBox::TakeWindowText() {
  const ConsoleEditToolTip* edit = GetEdit();
  if (GetPage() == nullptr || edit == nullptr) return;
  value_.SetValue(edit->GetText());
}

void WizardControlInputBox::CommitToHistory() {
  // The history is saved in the clear with the console's settings: a password never goes there.
  if (GetHistoryKey().empty() || !IsAutoGenerate() || GetPage() == nullptr || IsLeftOut() ||
      passwordChars_) {
    return;
  }
  GetConfigurationManager().GetHistoryOptions().AddHistoryValue(GetHistoryKey(), value_.GetText());
}

void WizardControlInputBox::GetDisplayText(std::string& text) const {
  constexpr char kHiddenValue[] = "********";
  text = passwordChars_ && !value_.IsEmpty() ? kHiddenValue : value_.GetText();
}

void WizardControlInputBox::StoreWindowValue() {
  TakeWindowText();
  CommitToHistory();
}

void WizardControlInputBox::ShowValue() {
  ConsoleEditToolTip* edit = GetEdit();
  if (GetPage() == nullptr || edit == nullptr || !edit->IsCreated()) return;
  if (edit->GetText() != value_.GetText()) edit->SetText(value_.GetText());
}

void WizardControlInputBox::EvaluateValue(IWizardExecutionContext* context) {
  WizardPageControl::EvaluateValue(context);
  initialValue_.SetValue(Expression(GetValueText()).Evaluate(context));
}

void WizardControlInputBox::LoadFromContext() {
  ApplyAutoValue();
  WizardExecutionContext* context = GetExecutionContext();
  const std::string text =
      context != nullptr ? context->GetParameterValue(GetParameterName()) : std::string();
  // Both texts carry the case rule the description gave.
  value_.SetValue(text.empty() ? initialValue_.GetText() : text);
  ShowValue();
}

void WizardControlInputBox::ApplyAutoValue() {
  if (GetHistoryKey().empty() || !IsAutoGenerate()) return;
  const SharedPtr<OptionsHistory::HistoryList> history =
      GetConfigurationManager().GetHistoryOptions().GetHistory(GetHistoryKey());
  const std::string& prefix = GetAutoText();
  if (history.Get() == nullptr || history->empty()) {
    std::string first = prefix;
    initialValue_.SetValue(first.append("1"));
    return;
  }
  std::string proposal;
  if (ProposeName(prefix, history->front(), proposal)) initialValue_.SetValue(proposal);
}
