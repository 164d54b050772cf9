#pragma once

// Conversion of dialog units to pixels.

#include <string_view>

#include "platform/ui/dialog/dialog_template.h"
#include "platform/ui/window/geometry.h"

namespace ui {

// The base units of a dialog font: its average character width (of the 52 letters A-Z, a-z,
// rounded) and its character height, in pixels.
struct DialogBaseUnits {
  int width = 0;
  int height = 0;
  bool operator==(const DialogBaseUnits&) const = default;
};

// The base units of a font as the screen draws it (UI thread; needs the application). A font
// the system lacks is replaced by its default sans-serif face of the same size.
DialogBaseUnits BaseUnitsOfFont(std::string_view font_name, int point_size);

// Dialog units to pixels: x * width / 4 and y * height / 8, rounded to the nearest pixel.
Rect DialogUnitsToPixels(const DluRect& rect, const DialogBaseUnits& units);
int HorizontalDluToPixels(int dlu, const DialogBaseUnits& units);
int VerticalDluToPixels(int dlu, const DialogBaseUnits& units);

}  // namespace ui
