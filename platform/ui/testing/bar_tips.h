#pragma once

// Test helpers for the command bars' tips: the pointer resting on a button, and a picture of
// the markup tip that shows.

#include <string_view>

namespace ui {
class ToolBar;
}

namespace ui::testing {

// Sends the bar's button of `command_id` the toolkit's tip request, as the pointer resting at
// its top-left corner (4, 4) would; false for a button that is not shown.
bool RestPointerOnButton(ToolBar& bar, int command_id);
// Saves the markup tip window that shows now as a PNG; false while none shows.
bool SaveShownTooltipScreenshot(std::string_view png_path);

}  // namespace ui::testing
