#include "console/wizards/controls/wizard_control_combo_box.h"

#include <memory>

#include "console/model/configuration_manager.h"
#include "console/pages/controls/control_render_context.h"
#include "console/pages/controls/microsoft_wizard_render_metrix.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/plugins/expressions/expression.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/options/options_history.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/window/geometry.h"


WizardControlComboBox::WizardControlComboBox() : items_(new Items()) {}
WizardControlComboBox::WizardControlComboBox(const WizardControlComboBox& other)
    : WizardPageControl(other),
      value_(other.value_),
      initialValue_(other.initialValue_),
      items_(other.items_) {}
WizardControlComboBox::~WizardControlComboBox() = default;

bool WizardControlComboBox::Load(const xml::XmlElement& element) {
  if (!WizardPageControl::Load(element)) return false;
  items_->clear();
  ForEachChildNamed(FirstChildNamed(element, "listItems", false), "item", false,
                    [this](const xml::XmlElement& child) {
    SharedPtr<ListItemDescriptor> item(new ListItemDescriptor());
    item->value = child.GetAttribute("value", "");
    const std::string fromContext = child.GetAttribute("valueFromContext", "");
    if (!fromContext.empty()) {
      item->source = fromContext;
      item->fromContext = true;
    } else {
      item->source = child.GetText();
      item->localizable = child.GetAttributeBool("localizable", true);
    }
    items_->push_back(item);
  });
  return true;
}

void WizardControlComboBox::Localize(const ILanguageDataProvider* provider) {
  WizardPageControl::Localize(provider);
  const ILanguageDataProvider& console = GetLocalizationManager();
  const ILanguageDataProvider& texts = provider != nullptr ? *provider : console;
  for (const auto& item : *items_) {
    item->text = item->localizable ? texts.GetText(item->source) : item->source;
  }
}

ui::ComboBox* WizardControlComboBox::Box() const {
  return static_cast<ui::ComboBox*>(GetControlWindow());
}

bool WizardControlComboBox::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  auto box = std::make_unique<ui::ComboBox>();
  const int id = AllocateRoutedWindowId(*this, kComboBaseId, kLastComboId, box.get());
  if (id == WizardPageTemplate::kNoIdLeft) {
    SetRendered();
    return true;
  }
  const WizardPageControlPosition& position = GetPosition();
  const int height = position.height != -1 ? position.height
                                            : LayoutMetric(*context, WizardMetric::kComboBoxHeight);
  OffsetByPosition(*context, position);
  ui::Size caption;
  CreateCaption(context, ui::Size{0, height}, caption);
  const int width = position.width != -2 ? position.width : context->GetAvailableWidth();
  const WizardControlDescriptor& description = GetDescriptor();
  uint32_t style = ControlWindowStyle(description, !description.enabled || description.readonly) |
                   ui::cs::kBorder;
  if (IsDropDownList()) style |= ui::cs::kDropDownList;
  box->Create(context->GetParent(), id, "",
              ui::Rect::FromSize(context->x(), context->y(), width, height), style);
  SetControlWindow(std::move(box), id);
  AdvancePastControl(*context, position, width, height);
  FillList();
  SetRendered();
  return true;
}

std::string WizardControlComboBox::ContextValue(const std::string& name) const {
  WizardExecutionContext* context = GetExecutionContext();
  return context != nullptr && !name.empty() ? context->GetParameterValue(name) : std::string();
}

void WizardControlComboBox::FillList(ui::ComboBox* box) {
  if (box == nullptr) box = Box();
  if (box == nullptr || !box->IsCreated()) return;
  const std::string value = value_.GetText();
  for (std::size_t i = 0; i < items_->size(); ++i) {
    const ListItemDescriptor& item = *(*items_)[i];
    // A context item names its parameter in its source; a text item's text may name one too.
    const std::string shown = ContextValue(item.fromContext ? item.source : item.text);
    if (shown.empty() && item.fromContext) continue;
    const int row = box->AddString(shown.empty() ? item.text : shown);
    if (row < 0) continue;
    box->SetItemData(row, i);
    const bool chosen = IsDropDownList() ? value == item.value : value == item.text;
    if (chosen) box->SetCurSel(row);
  }
}

int WizardControlComboBox::RowOfItem(const ui::ComboBox& box, std::size_t item) const {
  for (int row = 0; row < box.GetCount(); ++row) {
    if (box.GetItemData(row) == item) return row;
  }
  return -1;
}

std::string WizardControlComboBox::GetWindowValue() const {
  const ui::ComboBox* box = Box();
  if (box == nullptr || !box->IsCreated()) return {};
  if (!IsDropDownList()) return box->GetText();
  const int row = box->GetCurSel();
  if (row < 0) return {};
  const std::size_t index = box->GetItemData(row);
  if (index >= items_->size()) return {};
  const ListItemDescriptor& item = *(*items_)[index];
  return item.fromContext ? ContextValue(item.source) : item.value;
}

void WizardControlComboBox::EvaluateValue(IWizardExecutionContext* context) {
  WizardPageControl::EvaluateValue(context);
  initialValue_.SetValue(Expression(GetValueText()).Evaluate(context));
}

void WizardControlComboBox::LoadFromContext() {
  const std::string text = ContextValue(GetParameterName());
  value_.SetValue(text.empty() ? initialValue_.GetText() : text);
  ShowValue();
  if (GetDescriptor().actual) RunEventHandler(kWizardEventValueChanged);
}

void WizardControlComboBox::SetValue(const std::string& text) {
  value_.SetValue(text);
  ShowValue();
}

bool WizardControlComboBox::SetActual(bool actual) {
  WizardPageControl::SetActual(actual);
  if (actual) FireEvent(kWizardEventValueChanged);
  return actual;
}

bool WizardControlComboBox::HandleEvent(int code) {
  if (code == kRefreshEvent) ShowValue();
  return WizardPageControl::HandleEvent(code);
}

bool WizardControlComboBox::IsValueChanged() const {
  return !value_.IsEqualToText(GetWindowValue());
}

void WizardControlComboBox::StoreWindowValue() {
  const ui::ComboBox* box = Box();
  if (box == nullptr || !box->IsCreated()) return;
  const std::string shown = GetWindowValue();
  if (!IsDropDownList() || !shown.empty()) value_.SetValue(shown);
  const std::string& key = GetHistoryKey();
  if (!key.empty() && !value_.IsEmpty() && !GetDescriptor().readonly) {
    GetConfigurationManager().GetHistoryOptions().AddHistoryValue(key, value_.GetText());
  }
}

void WizardControlComboBox::ShowValue() {
  ui::ComboBox* box = Box();
  if (!IsRendered() || box == nullptr || !box->IsCreated()) return;
  if (IsDropDownList()) {
    box->ResetContent();
    FillList(box);
    for (std::size_t i = 0; i < items_->size(); ++i) {
      if (!EqualsIgnoringCase((*items_)[i]->value, value_.GetText())) continue;
      const int row = RowOfItem(*box, i);
      if (row >= 0) box->SetCurSel(row);
      break;
    }
    return;
  }
  const std::string& key = GetHistoryKey();
  if (!key.empty()) {
    items_->clear();
    box->ResetContent();
    const SharedPtr<OptionsHistory::HistoryList> history =
        GetConfigurationManager().GetHistoryOptions().GetHistory(key);
    if (history.Get() != nullptr) {
      for (const std::string& used : *history) {
        SharedPtr<ListItemDescriptor> item(new ListItemDescriptor());
        item->value = item->source = item->text = used;
        box->SetItemData(box->AddString(used), items_->size());
        items_->push_back(item);
      }
    }
    if (box->GetCount() == 0) box->AddString("");
  }
  box->SetText(value_.GetText());
}

void WizardControlComboBox::GetDisplayText(std::string& text) const {
  if (IsDropDownList()) {
    for (const auto& item : *items_) {
      if (!EqualsIgnoringCase(item->value, value_.GetText())) continue;
      text = item->text;
      return;
    }
  }
  text = value_.GetText();
}
