#pragma once

// The command bars' theme of the process and the colour table that goes with it.

#include "platform/ui/window/color.h"

namespace ui {

// The themes by their numbers, as the console keeps and asks for them: 0 the console's own
// (light grey bars), 1 the classic raised one, 2 the blue one, 3 the dark one; another number
// paints as the console's own and looks up the plain entries.
namespace bar_theme {
inline constexpr int kConsole = 0;
inline constexpr int kClassic = 1;
inline constexpr int kBlue = 2;
inline constexpr int kDark = 3;
}  // namespace bar_theme

// The theme the command bars paint in and the colour table follows; any thread (the wait
// dialogs of workers read it).
void SetCommandBarsTheme(int theme);
int GetCommandBarsTheme();

// The colour table's entries that the console draws with, by their numbers:
namespace theme_color {
inline constexpr int kInnerFrame = 5;   // the line just inside a framed window's border
inline constexpr int kShadow = 16;      // the dark edge of a raised frame
inline constexpr int kHighlight = 20;   // the light edge of a raised frame
inline constexpr int kPlainFrame = 52;  // a window's frame in the plain themes
inline constexpr int kBlueFrame = 54;   // a window's frame in the blue theme
inline constexpr int kDarkFrame = 57;   // a window's frame in the dark theme
}  // namespace theme_color

// Entry `index` of the current theme's colour table; an entry the table does not hold gives
// the plain frame's colour.
Color GetThemeColor(int index);

}  // namespace ui
