#include "console/wizards/controls/wizard_control_input_numeric.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "console/pages/controls/console_edit_tool_tip.h"
#include "console/pages/controls/control_render_context.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/services/branding/size_units.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_range_validator.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/spin.h"
#include "platform/ui/window/geometry.h"

namespace {

constexpr int kMegabytes = 2;
constexpr int kGigabytes = 3;
constexpr int kTerabytes = 4;
constexpr int kBytes = 0;
constexpr const char* kUnitRowKeys[] = {"IDS_TYPE_PRESENTATION_MB", "IDS_TYPE_PRESENTATION_GB",
                                        "IDS_TYPE_PRESENTATION_TB"};

// The drop-down offers MB, GB and TB in rows 0 to 2; every other unit stands in row 0.
int RowOfUnit(int unit) {
  return unit == kGigabytes ? 1 : unit == kTerabytes ? 2 : 0;
}
int UnitFromComboRow(int row) {
  return row == 1 ? kGigabytes : row == 2 ? kTerabytes : kMegabytes;
}

int64_t HeldAsSigned(uint64_t value) {
  return static_cast<int64_t>(std::min<uint64_t>(value, std::numeric_limits<int64_t>::max()));
}

}  // namespace

WizardControlInputNumeric::WizardControlInputNumeric() { numericValue_.SetValue(kUnset); }
WizardControlInputNumeric::WizardControlInputNumeric(const WizardControlInputNumeric& other)
    : WizardControlInputBox(other),
      numericValue_(other.numericValue_),
      number_(other.number_),
      initialNumber_(other.initialNumber_),
      spinnerOn_(other.spinnerOn_),
      maximum_(other.maximum_),
      minimum_(other.minimum_),
      sizeMode_(other.sizeMode_),
      allowChangeInputFormat_(other.allowChangeInputFormat_),
      displayInputFormatType_(other.displayInputFormatType_),
      inputUnit_(other.inputUnit_),
      outputUnit_(other.outputUnit_),
      keepSizeInParam_(other.keepSizeInParam_),
      keepInputFormatTypeInParam_(other.keepInputFormatTypeInParam_) {
  shownUnit_ = inputUnit_;
}
WizardControlInputNumeric::~WizardControlInputNumeric() = default;

bool WizardControlInputNumeric::Load(const xml::XmlElement& element) {
  if (!WizardControlInputBox::Load(element)) return false;
  const xml::XmlElement spinner = FirstChildNamed(element, "spinner", false);
  if (spinner.IsValid()) {
    maximum_ = spinner.GetAttributeInt("maxValue", 0);
    minimum_ = spinner.GetAttributeInt("minValue", 0);
    spinnerOn_ = spinner.GetAttributeBool("enabled", false) || maximum_ != minimum_;
  }
  const xml::XmlElement size = FirstChildNamed(element, "sizeMode", false);
  if (size.IsValid()) {
    sizeMode_ = true;
    inputUnit_ = ParseSizeUnit(size.GetAttribute("inputFormat", "mb"));
    outputUnit_ = ParseSizeUnit(size.GetAttribute("outputFormat", "mb"));
    keepSizeInParam_ = size.GetAttribute("keepSizeInParam", "");
    allowChangeInputFormat_ = size.GetAttributeBool("allowChangeInputFormat", true);
    displayInputFormatType_ = size.GetAttributeBool("displayInputFormatType", true);
    keepInputFormatTypeInParam_ = size.GetAttribute("keepInputFormatTypeInParam", "");
  }
  shownUnit_ = inputUnit_;
  return true;
}

uint32_t WizardControlInputNumeric::ExtraEditStyle() const { return ui::cs::kNumber; }

bool WizardControlInputNumeric::HasWindow() const {
  const ConsoleEditToolTip* edit = GetEdit();
  return GetPage() != nullptr && GetControlId() != 0 && edit != nullptr && edit->IsCreated();
}

void WizardControlInputNumeric::SetVisible(bool show) {
  WizardControlInputBox::SetVisible(show);
  if (unitComboBox_ != nullptr && unitComboBox_->IsCreated()) unitComboBox_->Show(show);
}

void WizardControlInputNumeric::SetEnabled(bool enable, const std::string& item) {
  WizardControlInputBox::SetEnabled(enable, item);
  if (unitComboBox_ != nullptr && unitComboBox_->IsCreated()) unitComboBox_->Enable(enable);
}

void WizardControlInputNumeric::TakeNumber(int64_t number) {
  number_ = number;
  numericValue_.SetValue(number);
}

void WizardControlInputNumeric::SetNumber(int64_t number) {
  TakeNumber(number);
  ShowValue();
}

void WizardControlInputNumeric::SetValue(const std::string& text) {
  const int64_t number = StrToInt64(text, 0);
  // The unset mark never reaches the digits-only window, which could not show its sign.
  TakeNumber(number != kUnset ? number : StrToInt64(initialNumber_.GetText(), 0));
  ExportSizeParameters();
  ShowValue();
}

void WizardControlInputNumeric::Notify(const std::string& name, const std::string& value) {
  WizardControlInputBox::Notify(name, value);
  if (EqualsIgnoringCase(name, "sizeType") && sizeMode_ && unitComboBox_ != nullptr &&
      !value.empty()) {
    inputUnit_ = ParseSizeUnit(value);
  }
}

bool WizardControlInputNumeric::IsValueChanged() const { return HasWindow(); }

bool WizardControlInputNumeric::CheckChange(int code) {
  // The number is read from the window on every commit; no history.
  return WizardPageControl::CheckChange(code);
}

void WizardControlInputNumeric::GetRenderWidth(ControlRenderContext* context, int& width) {
  WizardControlInputBox::GetRenderWidth(context, width);
  if (!sizeMode_) return;
  if (allowChangeInputFormat_) {
    width = AddHeld(width, -kUnitComboWidth);
  } else if (displayInputFormatType_) {
    width = AddHeld(width, -kUnitTextRoom);
  }
}

void WizardControlInputNumeric::AdvanceLayout(ControlRenderContext* context, const ui::Size& size) {
  ui::Size laidOut = size;
  ConsoleEditToolTip* edit = GetEdit();
  if (edit != nullptr && edit->IsCreated()) {
    const WizardControlDescriptor& description = GetDescriptor();
    ui::Rect rect = edit->GetRect();
    if (spinnerOn_) {
      auto spin = std::make_unique<ui::Spin>();
      uint32_t style = ui::cs::kSetBuddyInt;
      if (!description.visible) style |= ui::cs::kHidden;
      // The spinner takes the right end of the edit box, as a buddy's arrows do.
      edit->Move(ui::Rect::FromSize(rect.left, rect.top, rect.Width() - kSpinWidth, rect.Height()));
      spin->Create(context->GetParent(), 0, "",
                   ui::Rect::FromSize(rect.right - kSpinWidth, rect.top, kSpinWidth, rect.Height()),
                   style);
      spin->SetRange(minimum_, maximum_);
      spin->SetBuddy(edit);
      spinner_ = spin.get();
      OwnWindow(std::move(spin));
    }
    if (sizeMode_ && allowChangeInputFormat_) {
      auto box = std::make_unique<ui::ComboBox>();
      const int id = AllocateRoutedWindowId(*this, kUnitComboBaseId, kLastUnitComboId, box.get());
      if (id != WizardPageTemplate::kNoIdLeft) {
        uint32_t style = ControlWindowStyle(description, !description.enabled) |
                         ui::cs::kDropDownList;
        box->Create(context->GetParent(), id, "",
                    ui::Rect::FromSize(rect.right, rect.top, kUnitComboWidth, rect.Height()), style);
        for (const char* key : kUnitRowKeys) box->AddString(GetLocalizationManager().GetText(key));
        box->SetCurSel(RowOfUnit(inputUnit_));
        unitComboBox_ = box.get();
        unitComboId_ = id;
        OwnWindow(std::move(box));
      }
      laidOut.width = AddHeld(laidOut.width, kUnitComboWidth);
    } else if (sizeMode_ && displayInputFormatType_) {
      laidOut.width = AddHeld(laidOut.width, kUnitTextRoom);
    }
  }
  WizardControlInputBox::AdvanceLayout(context, laidOut);
}

void WizardControlInputNumeric::SetSpinnerRange(int minimum, int maximum) {
  if (spinner_ == nullptr) return;
  // The spinner writes its position into the edit box, which the control reads back: it is
  // given the number, which stays.
  const int64_t number = number_;
  spinner_->SetRange(minimum, maximum);
  spinner_->SetPos(static_cast<int>(std::clamp<int64_t>(number, minimum, std::max(minimum, maximum))));
  SetNumber(number);
}

void WizardControlInputNumeric::EvaluateValue(IWizardExecutionContext* context) {
  WizardControlInputBox::EvaluateValue(context);
  initialNumber_.SetValueText(GetInitialValue().GetText());
}

bool WizardControlInputNumeric::HandleCommand(int code, int windowId) {
  if (code != kWizardEventValueChanged || unitComboId_ == 0 || windowId != unitComboId_) {
    return false;
  }
  StoreWindowValue();
  return true;
}

void WizardControlInputNumeric::LoadFromContext() {
  const std::string text = BoundParameterValue();
  const int64_t initial = StrToInt64(initialNumber_.GetText(), 0);
  int64_t number = text.empty() ? initial : StrToInt64(text, 0);
  if (number == kUnset) number = initial;
  TakeNumber(number);
  ShowValue();
  ExportSizeParameters();
}

void WizardControlInputNumeric::StoreWindowValue() {
  if (!HasWindow()) return;
  const std::string text = GetEdit()->GetText();
  if (!sizeMode_) {
    TakeNumber(StrToInt64(text, 0));
    return;
  }
  if (unitComboBox_ != nullptr && unitComboBox_->IsCreated()) {
    inputUnit_ = UnitFromComboRow(unitComboBox_->GetCurSel());
    shownUnit_ = inputUnit_;
  }
  if (shownUnit_ == outputUnit_) {
    TakeNumber(StrToInt64(text, 0));
  } else {
    TakeNumber(HeldAsSigned(ScaleSizeUnit(StrToUInt64(text), outputUnit_, shownUnit_)));
  }
  ExportSizeParameters();
}

void WizardControlInputNumeric::ShowValue() {
  if (!HasWindow() || !GetPage()->IsCreated()) return;
  ConsoleEditToolTip* edit = GetEdit();
  std::string shown = Int64ToString(number_);
  shownUnit_ = inputUnit_;
  if (sizeMode_ && inputUnit_ != outputUnit_ && number_ >= 0) {
    const uint64_t stored = static_cast<uint64_t>(number_);
    const uint64_t converted = ScaleSizeUnit(stored, inputUnit_, outputUnit_);
    if (ScaleSizeUnit(converted, outputUnit_, inputUnit_) == stored) {
      shown = UInt64ToString(converted);
    } else {
      // No whole number of input units: shown as stored, in the output unit, so that reading
      // the window back keeps the value.
      shownUnit_ = outputUnit_;
    }
  }
  if (unitComboBox_ != nullptr && unitComboBox_->IsCreated()) {
    unitComboBox_->SetCurSel(RowOfUnit(shownUnit_));
  }
  if (edit->GetText() != shown) edit->SetText(shown);
}

void WizardControlInputNumeric::ExportSizeParameters() {
  WizardExecutionContext* context = GetExecutionContext();
  if (!sizeMode_ || context == nullptr) return;
  if (!keepSizeInParam_.empty() && number_ >= 0) {
    context->SetParameterValue(
        keepSizeInParam_,
        UInt64ToString(ScaleSizeUnit(static_cast<uint64_t>(number_), kBytes, outputUnit_)));
  }
  if (!keepInputFormatTypeInParam_.empty()) {
    context->SetParameterValue(keepInputFormatTypeInParam_, SizeUnitText(inputUnit_, false));
  }
}

int WizardControlInputNumeric::GetStandardWidth(const ControlRenderContext& context) const {
  return LayoutMetric(context, WizardMetric::kStandardInputWidth);
}

bool WizardControlInputPortNumber::Load(const xml::XmlElement& element) {
  if (!WizardControlInputNumeric::Load(element)) return false;
  // Clones share the validators: the one port rule serves every page made from this control.
  AddValidator(SharedPtr<WizardControlValidator>(new WizardControlRangeValidator(
      1, 65535, "IDS_GLOBAL_ERR_MESSAGE_INVALID_PORT_NUMBER", true)));
  return true;
}

int WizardControlInputPortNumber::GetStandardWidth(const ControlRenderContext& context) const {
  return LayoutMetric(context, WizardMetric::kPortInputWidth);
}

bool IsValidPortNumberText(const std::string& text) {
  const int64_t number = StrToInt64(text, 0);
  return number >= 1 && number <= 65535;
}
