#pragma once

// A colour of 8-bit red, green and blue.

#include <cstdint>

namespace ui {

struct Color {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const Color&) const = default;
};

}  // namespace ui
