#pragma once

// Small geometry of the pie diagram's painting, shared by its styles.

#include <cmath>

#include "platform/ui/painting/painter.h"
#include "platform/ui/window/geometry.h"

namespace pie_geometry {

// Every conversion between degrees and radians uses this value.
inline constexpr float kPi = 3.14159265f;

inline float Radians(float degrees) { return degrees * kPi / 180.0f; }

inline ui::RectF RectOf(const ui::Rect& rect) {
  return {static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right - rect.left),
          static_cast<float>(rect.bottom - rect.top)};
}

// The explode vector of a slice whose middle angle is `middle`: `distance` along it, each part
// truncated to whole pixels when `truncate`.
inline ui::PointF ExplodeVector(float middle, int distance, bool truncate) {
  float x = std::cos(Radians(middle)) * static_cast<float>(distance);
  float y = std::sin(Radians(middle)) * static_cast<float>(distance);
  if (truncate) {
    x = std::trunc(x);
    y = std::trunc(y);
  }
  return {x, y};
}

// `rect` moved by the explode vector.
inline ui::RectF Moved(const ui::RectF& rect, float middle, int distance, bool truncate) {
  const ui::PointF v = ExplodeVector(middle, distance, truncate);
  return {rect.x + v.x, rect.y + v.y, rect.width, rect.height};
}

// `colour` with `alpha` in place of its own.
inline ui::Argb WithAlpha(ui::Argb colour, unsigned alpha) { return (colour & 0x00FFFFFFu) | (alpha & 0xFFu) << 24; }

}  // namespace pie_geometry
