#pragma once

// Measuring plain text in a font, for layouts that size themselves to their text without
// building markup.

#include <string>
#include <string_view>

#include "platform/ui/markup/types.h"
#include "platform/ui/window/geometry.h"

namespace ui::markup {

struct FontSpec {
  std::string family = "Segoe UI";
  double size = 12;  // pixels
  int weight = 400;  // 400 normal, 700 bold
  bool italic = false;
};

// The size `text` (UTF-8; "\n" starts a line) takes in `font`, wrapped at words to lines at
// most `wrap_width` wide (kInfinite: no wrapping), measured as a TextBlock lays it out. UI
// thread (the toolkit's fonts).
Size MeasureText(std::string_view text, const FontSpec& font, int wrap_width = kInfinite);

}  // namespace ui::markup
