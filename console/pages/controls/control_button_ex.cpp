/*
 * Keeps a tool bar button's command id, icon and tip in step with the bar that draws it. Extra
 * icons go into the frame's image manager under ids picked here, and a map leads from the caller's
 * key to the id when a variant is selected. Every new tip for a button on a bar passes through
 * ApplyTooltip, which stores it and hands it to the bar. The bar is addressed by the current
 * command id, so both sides have to change that id together.
 */
#include "console/pages/controls/control_button_ex.h"

#include "console/model/configuration_manager.h"
#include "console/pages/controls/markup_static.h"
#include "console/services/branding/resource_module.h"
#include "console/services/options/options_view.h"
#include "platform/ui/frame/frame_window.h"
#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/images/image_manager.h"
#include "platform/ui/markup/escape.h"

namespace {

ui::FrameWindow* FrameOf(ui::ToolBar* bar) { return bar != nullptr ? bar->frame() : nullptr; }

std::string FontName() { return GetConfigurationManager().GetViewOptions().GetFontName(); }

// The height a description needs in the tip: measured by a hidden markup control of the main
// window at kMeasureWidth, plus the padding.
int TipHeight(ui::FrameWindow& frame, const std::string& font, const std::string& escaped_text) {
  // Without a description nothing is measured and the height is 50; a text measured at 60 gives 60
  // + 30 = 90.
  if (escaped_text.empty()) return CXTPControlButtonEx::kEmptyTipHeight;
  MarkupStatic measure;
  if (!measure.Create(&frame, 0xFFFF, ui::Rect{}, ui::cs::kHidden)) return CXTPControlButtonEx::kEmptyTipHeight;
  // The width written here has to equal kMeasureWidth, or the text would wrap for one width and be
  // measured for another. The text must arrive escaped, since it is placed inside a tag.
  measure.SetMarkupText("<TextBlock FontFamily='" + font + "' Width='370' TextWrapping='Wrap'>" + escaped_text +
                        "</TextBlock>");
  const int height = measure.MeasureContent(CXTPControlButtonEx::kMeasureWidth, MarkupStatic::kUnlimited).height;
  measure.Destroy();
  return height + CXTPControlButtonEx::kTipPadding;
}

// The opening of a grid of the tip: two automatic columns (and a spacer after them), an
// automatic row and one that takes the rest.
std::string GridHead(bool with_spacer) {
  std::string head = "<Grid><Grid.ColumnDefinitions><ColumnDefinition Width='Auto'/><ColumnDefinition Width='Auto'/>";
  if (with_spacer) head += "<ColumnDefinition MinWidth='10'/>";
  head += "</Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition Height='Auto'/><RowDefinition/>";
  return head + "</Grid.RowDefinitions>";
}

}  // namespace

CXTPControlButtonEx::CXTPControlButtonEx(ui::ToolBar* bar, int command_id) : bar_(bar), command_id_(command_id) {}

void CXTPControlButtonEx::SetCommandId(int command_id) {
  if (command_id == command_id_) return;
  // The control is found by its old id, so this has to run before command_id_ changes.
  if (bar_ != nullptr) bar_->SetControlId(bar_->FindControl(command_id_), command_id);
  command_id_ = command_id;
}

void CXTPControlButtonEx::AddIconVariant(uint32_t key, const ui::Image& icon) {
  ui::FrameWindow* frame = FrameOf(bar_);
  ui::ImageManager* images = frame != nullptr ? frame->image_manager() : nullptr;
  if (images == nullptr || icon.IsNull()) return;
  // The frame's image manager may already hold ids in this range, so the first free one is taken:
  // with 0x00FF0000 and 0x00FF0001 in use, the icon gets 0x00FF0002.
  uint32_t id = kFirstVariantImage;
  while (images->Contains(id)) ++id;
  // A refused icon leaves the map as it was; a key added again leads to its newest icon.
  if (images->SetIcon(id, icon)) variants_[key] = id;
}

void CXTPControlButtonEx::AddIconVariantFromResource(uint32_t key) { AddIconVariant(key, LoadAppIcon(key, 0, 0)); }

void CXTPControlButtonEx::SelectIconVariant(uint32_t key) {
  const auto found = variants_.find(key);
  icon_id_ = found != variants_.end() ? found->second : 0;
  if (bar_ != nullptr) bar_->SetIcon(command_id_, icon_id_);
}

void CXTPControlButtonEx::SetTooltipText(std::string_view text) {
  if (bar_ == nullptr) {
    tooltip_ = std::string(text);
    return;
  }
  ui::FrameWindow* frame = FrameOf(bar_);
  if (frame == nullptr) return;
  if (frame->tooltip_style() == ui::FrameWindow::kMarkupTooltips) {
    // The text goes on unescaped because SetMarkupTooltip escapes it; doing it here too would show
    // the entities.
    SetMarkupTooltip("", text);
  } else {
    ApplyTooltip(std::string(text));
  }
}

void CXTPControlButtonEx::SetMarkupTooltip(std::string_view title, std::string_view text) {
  const std::string font = FontName();
  const std::string escaped_title = ui::markup::EscapeText(title);
  const std::string escaped_text = ui::markup::EscapeText(text);
  ui::FrameWindow* frame = FrameOf(bar_);
  // The border below gets a fixed height, so the description has to be measured before the markup
  // is built.
  const int height = frame != nullptr ? TipHeight(*frame, font, escaped_text) : kEmptyTipHeight;
  std::string tip =
      "<Border BorderThickness='1' BorderBrush='#767676' MaxWidth='420' Height='" + std::to_string(height) + "'>";
  tip += "<Border.Background>";
  tip += "<LinearGradientBrush StartPoint='0, 0' EndPoint='0,1'>";
  tip += "<GradientStop Color='#ffffff' Offset='0'/>";
  tip += "<GradientStop Color='#d9e1eb' Offset='1'/>";
  tip += "</LinearGradientBrush>";
  tip += "</Border.Background>";
  tip += "<StackPanel TextBlock.FontFamily='" + font + "'>";
  // The outer grid holds the content in column 1; the inner one puts the title in row 0 and the
  // description in row 1. GridHead leaves its grid open, so each call needs a closing tag below.
  tip += GridHead(true);
  tip += "<StackPanel Grid.Column='1'>";
  tip += GridHead(false);
  tip += "<StackPanel Grid.Row='0'>";
  tip += "<TextBlock Margin='5,5,0,0' FontSize='12'>" + escaped_title + "</TextBlock>";
  tip += "</StackPanel>";
  tip += "<StackPanel Grid.Row='1'>";
  tip += "<TextBlock MinWidth='250' MaxWidth='412' Margin='5,5,0,0' FontSize='12' TextWrapping='Wrap'>" + escaped_text +
         "</TextBlock>";
  tip += "</StackPanel>";
  tip += "</Grid>";
  tip += "</StackPanel>";
  tip += "</Grid>";
  tip += "</StackPanel>";
  tip += "</Border>";
  ApplyTooltip(std::move(tip));
}

void CXTPControlButtonEx::ApplyTooltip(std::string tip) {
  tooltip_ = std::move(tip);
  // The bar gets the member, as the parameter has been moved from.
  if (bar_ != nullptr) bar_->SetTooltip(command_id_, tooltip_);
}
