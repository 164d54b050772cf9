/*
 * Keeps a percent value as text and writes it as the markup of a bar, for its own window or for
 * another pane's page. SetValue reduces its input to plain digits, so WriteMarkup can use the same
 * text as pixel width and as label without escaping it.
 */
#include "console/shell/panes/console_progress_bar.h"

#include <charconv>

#include "foundation/values/text_compare.h"

void ConsoleProgressBar::SetValue(const std::string& value) {
  long long percent = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, percent);
  // A number too large to read is still a number outside 0 to 100.
  if (error == std::errc::result_out_of_range) return;
  // Text that is not wholly a number counts as 0: "abc", "50%" and an empty text all store "0",
  // while "101" and "-5" keep the old value.
  if (error != std::errc() || stop != end) percent = 0;
  if (percent < 0 || percent > 100) return;
  // Written anew from the number, so "007" is stored as "7".
  value_ = std::to_string(percent);
}

void ConsoleProgressBar::WriteMarkup(std::string& markup) const {
  markup.append(
      "<Canvas >  <Border Height='16' Width='102' BorderBrush='#BBBBBB' BorderThickness='1'>    "
      "<Border.Background>      <LinearGradientBrush StartPoint='0, 0' EndPoint='0,1'>        "
      "<GradientStop Color='#EEEEEE' Offset='0'/>        <GradientStop Color='#FFFFFF' Offset='2'/>      "
      "</LinearGradientBrush>    </Border.Background>    <StackPanel Orientation='Horizontal'>");
  markup.append("      <Border Height='16' Width='");
  // One pixel per percent: the frame's 102 pixels less its two 1-pixel borders leave 100.
  markup.append(value_);
  markup.append(
      "' BorderThickness='0'>        <Border.Background>           <LinearGradientBrush "
      "StartPoint='0, 0' EndPoint='0,1'>             <GradientStop Color='#69922b' Offset='1'/>"
      "             <GradientStop Color='#88c726' Offset='.2'/>           </LinearGradientBrush>"
      "        </Border.Background>      </Border>    </StackPanel>  </Border>  <Border Width='99'>"
      "    <TextBlock HorizontalAlignment='Center' VerticalAlignment='Center' ");
  markup.append("Text='").append(value_).append("%' ");
  markup.append("Foreground='#333333'/>  </Border></Canvas>");
}

void ConsoleProgressBar::Render() {
  if (!IsCreated()) return;
  std::string markup = "<Page>";
  WriteMarkup(markup);
  markup.append("</Page>");
  SetMarkupText(markup);
}

std::shared_ptr<IConsolePageControlEmbeded> CreatePageControlEmbeded(const std::string& typeName) {
  // Null fits AddPropertyEx, where a row without a renderer shows its value as text.
  if (!EqualsIgnoringCase(typeName, ConsoleProgressBar::kTypeName)) return nullptr;
  return std::make_shared<ConsoleProgressBar>();
}
