#include "console/wizards/controls/wizard_control_radios.h"

#include <algorithm>
#include <memory>

#include "console/pages/controls/control_render_context.h"
#include "console/pages/controls/markup_static.h"
#include "console/plugins/expressions/description_reading.h"
#include "console/plugins/expressions/expression.h"
#include "console/services/localization/localization_manager.h"
#include "console/wizards/conditions/wizard_event_handler.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/wizard_control_icons.h"
#include "console/wizards/controls/wizard_control_windows.h"
#include "console/wizards/pages/wizard_page_template.h"
#include "foundation/text/format_text.h"
#include "foundation/text/number_text.h"
#include "foundation/values/language_data_provider.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"
#include "platform/ui/controls/button_label.h"
#include "platform/ui/controls/control_style.h"
#include "platform/ui/controls/group_box.h"
#include "platform/ui/controls/radio_button.h"
#include "platform/ui/markup/text_metrics.h"
#include "platform/ui/window/geometry.h"

namespace {

int ViewModeOf(const std::string& text) {
  if (EqualsIgnoringCase(text, "SingleColumn")) return WizardControlRadios::kSingleColumn;
  if (EqualsIgnoringCase(text, "OneLine")) return WizardControlRadios::kOneLine;
  if (EqualsIgnoringCase(text, "TwoColumns")) return WizardControlRadios::kTwoColumns;
  return WizardControlRadios::kNoMode;
}

// A markup button's round mark stands left of its markup, which starts this far in.
constexpr int kMarkIndent = 18;
// The second line of a markup item is measured this much further in than its caption.
constexpr int kSubStringExtraIndent = 22;
// A markup item without a framed box of its own height leaves this below its content.
constexpr int kMarkupBottomRoom = 25;
constexpr int kCaptionMargin = 20;
constexpr int kCaptionMarginAfterIcon = 4;

int TextHeight(const std::string& text, int width) {
  return ui::markup::MeasureText(text, ui::markup::FontSpec(), std::max(width, 1)).height;
}

}  // namespace

int ParseRowSpace(const std::string& text) {
  const int number = StrToInt(text, 0);
  if (!text.empty() && (text.back() == 't' || text.back() == 'T')) return MultiplyHeld(number, 4);
  return number;
}

WizardControlRadios::WizardControlRadios() : items_(new Items()), buttons_(new Buttons()) {}
WizardControlRadios::WizardControlRadios(const WizardControlRadios& other)
    : WizardPageControl(other),
      value_(other.value_),
      initialValue_(other.initialValue_),
      items_(other.items_),
      buttons_(new Buttons()),
      viewMode_(other.viewMode_),
      groupBorder_(other.groupBorder_),
      rowsSpace_(other.rowsSpace_) {
  for (const auto& item : *items_) {
    SharedPtr<RadioBoxControlDescriptor> record(new RadioBoxControlDescriptor());
    record->item = item;
    buttons_->push_back(record);
  }
}
WizardControlRadios::~WizardControlRadios() = default;

bool WizardControlRadios::Load(const xml::XmlElement& element) {
  if (!WizardPageControl::Load(element)) return false;
  viewMode_ = ViewModeOf(element.GetAttribute("viewMode", ""));
  groupBorder_ = element.GetAttributeBool("groupBorder", true);
  rowsSpace_ = ParseRowSpace(element.GetAttribute("rowsSpace", ""));
  ForEachChildNamed(FirstChildNamed(element, "radioItems", false), "item", false,
                    [this](const xml::XmlElement& child) {
    SharedPtr<RadioBoxValueDescriptor> item(new RadioBoxValueDescriptor());
    item->value = child.GetAttribute("value", "");
    item->captionKey = child.GetText();
    item->subStringKey = child.GetAttribute("subString", "");
    item->disabledIcon = child.GetAttribute("disabledIcon", "");
    if (!item->value.empty() && !item->captionKey.empty()) items_->push_back(item);
  });
  return true;
}

bool WizardControlRadios::Save(const xml::XmlElement& element) const {
  xml::XmlElement parent = element;
  return parent.AppendChild("radiosBox").IsValid();
}

void WizardControlRadios::Localize(const ILanguageDataProvider* provider) {
  WizardPageControl::Localize(provider);
  const ILanguageDataProvider& texts = provider != nullptr ? *provider : GetLocalizationManager();
  for (const auto& record : *buttons_) {
    record->caption = texts.GetText(record->item->captionKey);
    if (!record->item->subStringKey.empty()) {
      record->subString = texts.GetText(record->item->subStringKey);
    }
  }
}

std::string WizardControlRadios::ButtonMarkup(const RadioBoxControlDescriptor& record) const {
  std::string markup = "<StackPanel><StackPanel Orientation='Horizontal' Background='Transparent'>";
  int margin = kCaptionMargin;
  WizardExecutionContext* context = GetExecutionContext();
  if (!record.item->disabledIcon.empty() && context != nullptr) {
    const std::string icon = Expression(record.item->disabledIcon).Evaluate(context);
    if (!icon.empty()) {
      markup.append(FormatText("<Image Source='res://#%u' VerticalAlignment='Center'/>",
                               WizardIconResourceId(icon)));
      margin = kCaptionMarginAfterIcon;
    }
  }
  markup.append(FormatText(
      "<TextBlock Name='%s' Margin='%i, 0, 0, 3' TextWrapping='Wrap' FontWeight='%s'>%s</TextBlock>",
      "caption", margin, record.subString.empty() ? "Normal" : "Bold", record.caption.c_str()));
  markup.append("</StackPanel>");
  if (!record.subString.empty()) {
    markup.append(FormatText(
        "<TextBlock Name='%s' Margin='%i, 0, 0, 0' TextWrapping='Wrap' VerticalAlignment='Center'>"
        "%s</TextBlock>",
        "descr", kCaptionMargin, record.subString.c_str()));
  }
  markup.append("</StackPanel>");
  return markup;
}

bool WizardControlRadios::PlaceOnPage(ControlRenderContext* context) {
  if (IsRendered() || context == nullptr || context->GetParent() == nullptr) return true;
  WizardPageControl::PlaceOnPage(context);
  const WizardPageControlPosition& position = GetPosition();
  const WizardControlDescriptor& description = GetDescriptor();
  const int x = context->x();
  const int y = context->y();
  const int width = position.width != -2 ? position.width : context->GetAvailableWidth();
  const int leftInset = groupBorder_ ? LayoutMetric(*context, WizardMetric::kGroupFrameSideInset) : 0;
  const int topInset =
      groupBorder_ ? LayoutMetric(*context, WizardMetric::kGroupFrameCaptionAllowance) : 0;
  const int captionBand =
      groupBorder_ ? LayoutMetric(*context, WizardMetric::kGroupFrameTopInset) : 0;
  const int buttonHeight = LayoutMetric(*context, WizardMetric::kRadioButtonHeight);
  const int rowGap = LayoutMetric(*context, WizardMetric::kLineSpacing);
  const int columnGap = LayoutMetric(*context, WizardMetric::kControlGap);
  const int items = static_cast<int>(buttons_->size());

  int height = position.height;
  if (height == -1) {
    int content;
    if (viewMode_ == kOneLine) {
      content = buttonHeight;
    } else if (viewMode_ == kTwoColumns) {
      const int rows = items / 2;
      content = rows * buttonHeight + (rows - 1) * rowGap;
      if (items % 2 != 0) content += rowGap + buttonHeight;
    } else {
      content = items * buttonHeight + (items - 1) * rowGap;
    }
    height = 2 * topInset + captionBand + content;
  }

  if (groupBorder_) {
    auto box = std::make_unique<ui::GroupBox>();
    const int id = AllocateRoutedWindowId(*this, kGroupBoxBaseId, kLastGroupBoxId, box.get());
    if (id != WizardPageTemplate::kNoIdLeft) {
      uint32_t style = ui::cs::kTabStop;
      if (!description.visible) style |= ui::cs::kHidden;
      box->Create(context->GetParent(), id, GetCaption(), ui::Rect::FromSize(x, y, width, height),
                  style);
      groupBox_ = box.get();
      SetControlWindow(std::move(box), id);
    }
  }

  const int itemWidth = viewMode_ == kSingleColumn ? width - 2 * leftInset
                        : viewMode_ == kTwoColumns ? (width - 2 * leftInset - columnGap) / 2
                                                   : width - leftInset;
  int buttonX = x + leftInset;
  int buttonY = y + topInset + captionBand;
  int contentHeight = topInset + captionBand;
  int rowHeight = 0;
  bool markupMode = false;
  bool first = true;
  int column = 0;
  for (const auto& record : *buttons_) {
    if (record->windowId != 0) continue;
    auto button = std::make_unique<ui::RadioButton>();
    const int id = AllocateRoutedWindowId(*this, kButtonBaseId, kLastButtonId, button.get());
    if (id == WizardPageTemplate::kNoIdLeft) break;
    record->windowId = id;
    if (!record->subString.empty()) markupMode = true;
    uint32_t style = 0;
    if (first) style |= ui::cs::kGroup | ui::cs::kTabStop;
    if (!description.enabled || description.readonly) style |= ui::cs::kDisabled;
    if (!description.visible) style |= ui::cs::kHidden;
    int buttonHeightNow = std::max(TextHeight(record->caption, itemWidth), buttonHeight);
    if (markupMode) {
      const int indent = LayoutMetric(*context, WizardMetric::kTextIndent) + kSubStringExtraIndent;
      const int below = record->subString.empty() ? 0 : TextHeight(record->subString, itemWidth - indent);
      if (below > 0) buttonHeightNow += below;
    }
    const ui::Rect rect = ui::Rect::FromSize(buttonX, buttonY, itemWidth, buttonHeightNow);
    button->Create(context->GetParent(), id, markupMode ? "" : record->caption, rect, style);
    record->button = button.get();
    OwnWindow(std::move(button));
    if (markupMode) {
      // The kit's button draws no markup: the item's markup stands beside its round mark.
      record->markup = ButtonMarkup(*record);
      auto text = std::make_unique<MarkupStatic>();
      text->Create(context->GetParent(), 0,
                   ui::Rect::FromSize(buttonX + kMarkIndent, buttonY, itemWidth - kMarkIndent,
                                      buttonHeightNow),
                   description.visible ? 0 : ui::cs::kHidden);
      text->SetTransparent(true);
      text->SetMarkupText(record->markup);
      // The markup is the button's caption: a click on it chooses the item.
      ui::TieLabelToButton(*text, *record->button);
      record->markupWindow = text.get();
      OwnWindow(std::move(text));
    }
    contentHeight += buttonHeightNow + rowGap;
    first = false;
    if (viewMode_ == kOneLine) {
      buttonX += itemWidth + LayoutMetric(*context, WizardMetric::kItemGap);
    } else if (viewMode_ == kTwoColumns) {
      rowHeight = std::max(rowHeight, buttonHeightNow);
      if (column == 0) {
        buttonX += itemWidth + columnGap;
        column = 1;
      } else {
        buttonY += rowHeight + rowGap + rowsSpace_;
        buttonX = x + leftInset;
        rowHeight = 0;
        column = 0;
      }
    } else {
      buttonY += buttonHeightNow + rowGap + rowsSpace_;
    }
  }
  if (markupMode) {
    if (groupBorder_ && position.height == -1) {
      height = contentHeight + rowGap;
      if (groupBox_ != nullptr) groupBox_->Move(ui::Rect::FromSize(x, y, width, height));
    } else {
      height = contentHeight + kMarkupBottomRoom;
    }
  }
  placedHeight_ = height;
  AdvancePastControl(*context, position, width, height);
  SetRendered();
  return true;
}

void WizardControlRadios::SetEnabled(bool enable, const std::string& item) {
  if (!item.empty()) WizardPageControl::SetEnabled(enable);
  for (const auto& record : *buttons_) {
    if (record->button == nullptr || !record->button->IsCreated()) continue;
    if (item.empty() || EqualsIgnoringCase(record->item->value, item)) {
      record->button->Enable(enable);
    }
  }
}

void WizardControlRadios::EvaluateValue(IWizardExecutionContext* context) {
  WizardPageControl::EvaluateValue(context);
  if (items_->empty()) return;
  const std::string result = Expression(GetValueText()).Evaluate(context);
  for (const auto& item : *items_) {
    if (EqualsIgnoringCase(item->value, result)) {
      initialValue_.SetValue(result);
      return;
    }
  }
}

void WizardControlRadios::LoadFromContext() {
  const bool changed = ReloadText(value_, initialValue_.GetText());
  ShowValue();
  if (changed) FireEvent(kWizardEventValueChanged);
}

void WizardControlRadios::SetValue(const std::string& text) {
  value_.SetValue(text);
  ShowValue();
  FireEvent(kWizardEventValueChanged);
}

void WizardControlRadios::ShowValue() {
  if (GetPage() == nullptr) return;
  ui::RadioButton* chosen = nullptr;
  for (const auto& record : *buttons_) {
    if (record->button == nullptr || !record->button->IsCreated()) continue;
    record->button->SetCheck(false);
    if (chosen == nullptr && EqualsIgnoringCase(record->item->value, value_.GetText())) {
      chosen = record->button;
    }
  }
  if (chosen != nullptr) chosen->SetCheck(true);
}

void WizardControlRadios::StoreWindowValue() {
  if (GetPage() == nullptr) return;
  for (const auto& record : *buttons_) {
    if (record->button != nullptr && record->button->IsCreated() && record->button->GetCheck()) {
      value_.SetValue(record->item->value);
      return;
    }
  }
}

bool WizardControlRadios::IsValueChanged() const {
  if (GetPage() == nullptr) return false;
  for (const auto& record : *buttons_) {
    if (record->button != nullptr && record->button->IsCreated() && record->button->GetCheck()) {
      return record->item->value != value_.GetText();
    }
  }
  return false;
}

std::string WizardControlRadios::ValueOfButton(int windowId) const {
  for (const auto& record : *buttons_) {
    if (record->windowId != 0 && record->windowId == windowId) return record->item->value;
  }
  return {};
}

bool WizardControlRadios::HandleCommand(int code, int windowId) {
  if (code != kWizardEventValueChanged) return false;
  const std::string value = ValueOfButton(windowId);
  if (value.empty()) return false;
  value_.SetValue(value);
  RunEventHandler(kWizardEventValueChanged);
  return true;
}
