#include "console/shell/panes/console_frame.h"

#include <string>

#include "foundation/text/number_text.h"

void ConsoleFrame::Render() {
  std::string markup = "<Border Padding='0' BorderThickness='";
  // The template has no blank before BorderBrush; the renderer reads it as written.
  markup.append(std::to_string(borderThickness_))
      .append("'BorderBrush='#")
      .append(IntToHex(borderColour_))
      .append("' Background='#")
      .append(IntToHex(backgroundColour_))
      .append("'><StackPanel/></Border>");
  SetMarkupText(markup);
}
