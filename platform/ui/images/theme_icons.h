#pragma once

// Pictures of the installed icon theme the programs draw with: scalable (SVG) icons found by
// their theme names and drawn at the size asked for.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/ui/images/image.h"

namespace ui {

// The theme every program of the suite draws its icons from.
inline constexpr std::string_view kIconThemeName = "breeze";

// One row of a program's table from its own image numbers to theme names.
struct ThemeIconName {
  uint32_t image;
  std::string_view name;
};

// Whether the theme (or a theme it builds on) has an icon of this name; false while no GUI
// application runs. UI thread.
bool HasThemeIcon(std::string_view name);
// The theme's icon `name` drawn at `size` x `size` pixels; a null picture when the theme has no
// such icon, the size is below 1 or no GUI application runs. UI thread.
Image ThemeIcon(std::string_view name, int size);

}  // namespace ui
