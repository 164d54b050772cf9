#include "console/wizards/controls/wizard_control_list.h"

#include <memory>

#include "console/pages/controls/control_render_context.h"
#include "console/pages/controls/microsoft_wizard_render_metrix.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/context/wizard_execution_controller.h"
#include "console/wizards/controls/wizard_control_check_box.h"
#include "console/wizards/controls/wizard_control_descriptor.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/check_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/markup/text_metrics.h"
#include "platform/ui/window/geometry.h"


namespace {

// The report list of the wizard pages; it adds nothing of its own.
class ListControlType : public ui::ListView {};

}  // namespace

WizardControlList::WizardControlList() : exportValues_(new ExportValues()) {}
WizardControlList::WizardControlList(const WizardControlList& other)
    : WizardPageControl(other),
      exportValues_(other.exportValues_),
      fromColumn_(other.fromColumn_),
      autoSelectItem_(other.autoSelectItem_),
      multiselect_(other.multiselect_),
      checkBoxes_(other.checkBoxes_),
      delimiter_(other.delimiter_) {}
WizardControlList::~WizardControlList() = default;

bool WizardControlList::Load(const xml::XmlElement& element) {
  if (!WizardPageControl::Load(element)) return false;
  exportValues_->clear();
  fromColumn_ = 0;
  autoSelectItem_ = element.GetAttributeBool("autoSelectItem", false);
  const xml::XmlElement multiselect = FirstChildNamed(element, "multiselect", false);
  if (multiselect.IsValid()) {
    multiselect_ = true;
    checkBoxes_ = multiselect.GetAttribute("type", "Select") == "Select" ? 0 : 1;
    delimiter_ = multiselect.GetAttribute("delimiter", kDefaultDelimiter);
  }
  const xml::XmlElement value = FirstChildNamed(element, "value", false);
  if (value.IsValid()) {
    fromColumn_ = value.GetAttributeInt("fromColumn", 0);
    ForEachChildElement(FirstChildNamed(value, "exportValues", false),
                        [this](const xml::XmlElement& column) {
      SharedPtr<ColumnExportValueDescriptor> exported(new ColumnExportValueDescriptor());
      exported->columnNumber = column.GetAttributeInt("columnNumber", 0);
      exported->columnName = column.GetAttribute("columnName", "");
      exported->exportedFieldName = column.GetAttribute("exportedFieldName", "");
      exportValues_->push_back(exported);
    });
  }
  return true;
}

bool WizardControlList::Save(const xml::XmlElement& element) const {
  xml::XmlElement parent = element;
  return parent.AppendChild(GetElementName()).IsValid();
}

ui::ListView* WizardControlList::GetListWindow() const {
  return static_cast<ui::ListView*>(GetControlWindow());
}

bool WizardControlList::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  auto list = std::make_unique<ListControlType>();
  PlaceBelowCaption place;
  if (!PlaceBelowItsCaption(*context, list.get(), kListBaseId, kLastListId, place)) {
    SetRendered();
    return true;
  }
  const WizardControlDescriptor& description = GetDescriptor();
  uint32_t style = ControlWindowStyle(description, !description.enabled) | ui::cs::kFullRowSelect;
  IWizardExecutionController* wizard =
      GetPage() != nullptr ? GetPage()->GetExecutionController() : nullptr;
  if (wizard == nullptr || !wizard->IsAeroWizard()) style |= ui::cs::kBorder;
  if (multiselect_) style |= ui::cs::kMultiSelect;
  if (multiselect_ && checkBoxes_ == 1) style |= ui::cs::kCheckBoxes;
  list->Create(context->GetParent(), place.id, "", place.rect, style);
  ListControlType* window = list.get();
  SetControlWindow(std::move(list), place.id);
  AdvancePastControl(*context, GetPosition(), place.rect.Width(), place.advance);
  InitColumns(*window);
  SetRendered();
  return true;
}

void WizardControlList::LoadFromContext() {
  ui::ListView* list = GetListWindow();
  if (!autoSelectItem_ || list == nullptr || !list->IsCreated() || list->GetItemCount() == 0) {
    return;
  }
  list->SetCheck(0, true);
  list->SetItemState(0, ui::lvis::kSelected, ui::lvis::kSelected);
  list->SetSelectionMark(0);
  StoreWindowValue();
}

bool WizardControlList::StoreMarkedRow(int column, const std::string& suffix) {
  const ui::ListView* list = GetListWindow();
  if (list == nullptr || !list->IsCreated()) return false;
  selectedRows_.clear();
  const int row = list->GetSelectionMark();
  if (row < 0 || row >= list->GetItemCount()) {
    value_.SetValue("");
    return true;
  }
  selectedRows_.push_back(row);
  const std::string text = list->GetItemText(row, column) + suffix;
  if (text != value_.GetText()) value_.SetValue(text);
  return true;
}

void WizardControlList::ExportColumns() {
  WizardExecutionContext* context = GetExecutionContext();
  if (context == nullptr) return;
  const ui::ListView* list = GetListWindow();
  const int row = list != nullptr && list->IsCreated() ? list->GetSelectionMark() : -1;
  for (const auto& exported : *exportValues_) {
    const std::string text =
        row >= 0 ? list->GetItemText(row, exported->columnNumber) : std::string();
    context->SetParameterValue(exported->exportedFieldName, text);
  }
}

ui::CheckBox* WizardControlList::PlaceCheckBox(ControlRenderContext& context, const std::string& text, int& id) {
  // Room for the box itself beside its text.
  constexpr int kCheckBoxAllowance = 18;
  auto box = std::make_unique<ui::CheckBox>();
  id = AllocateRoutedWindowId(*this, WizardControlCheckBox::kCheckBoxBaseId, WizardControlCheckBox::kLastCheckBoxId,
                              box.get());
  if (id == WizardPageTemplate::kNoIdLeft) {
    id = 0;
    return nullptr;
  }
  const int width = AddHeld(ui::markup::MeasureText(text, ui::markup::FontSpec()).width, kCheckBoxAllowance);
  const int height = LayoutMetric(context, WizardMetric::kCheckBoxHeight);
  box->Create(context.GetParent(), id, text, ui::Rect::FromSize(context.x(), context.y(), width, height),
              ControlWindowStyle(GetDescriptor(), !GetDescriptor().enabled));
  ui::CheckBox* placed = box.get();
  OwnWindow(std::move(box));
  AdvancePastControl(context, GetPosition(), width, height);
  return placed;
}
