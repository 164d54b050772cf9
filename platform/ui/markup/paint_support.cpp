/*
 * Turns the markup's colours and brushes into Qt ones. Filling goes through ToQBrush, which sorts
 * a copy of the stops and asks ColorAt for the colours at both ends; text and lines go through
 * BrushColor, which needs no box.
 */
#include "platform/ui/markup/paint_support.h"

#include <QLinearGradient>

#include <algorithm>

namespace ui::markup {

namespace {

// The colour a gradient has at `offset` by its sorted stops.
Color32 ColorAt(const std::vector<GradientStop>& stops, double offset) {
  // There must be at least one stop, since front() is read unchecked; ToQBrush returns earlier
  // when there is none.
  if (offset <= stops.front().offset) return stops.front().color;
  if (offset >= stops.back().offset) return stops.back().color;
  for (size_t i = 1; i < stops.size(); ++i) {
    const GradientStop& a = stops[i - 1];
    const GradientStop& b = stops[i];
    if (offset > b.offset) continue;
    const double span = b.offset - a.offset;
    const double t = span <= 0 ? 0 : (offset - a.offset) / span;
    // The 0.5 rounds to nearest: from 255 to 0 at t 0.5 gives 128. The difference is taken as int,
    // so falling channels work too.
    auto mix = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(x + (y - x) * t + 0.5); };
    return {mix(a.color.alpha, b.color.alpha), mix(a.color.red, b.color.red), mix(a.color.green, b.color.green),
            mix(a.color.blue, b.color.blue)};
  }
  return stops.back().color;
}

}  // namespace

QColor ToQColor(Color32 color) { return QColor(color.red, color.green, color.blue, color.alpha); }


QBrush ToQBrush(const Brush& brush, const QRectF& box) {
  switch (brush.kind) {
    case Brush::Kind::kNone: return QBrush(Qt::NoBrush);
    case Brush::Kind::kSolid: return QBrush(ToQColor(brush.color));
    case Brush::Kind::kLinearGradient: break;
  }
  if (brush.stops.empty()) return QBrush(Qt::NoBrush);
  std::vector<GradientStop> stops = brush.stops;
  // Stops may be written in any order, but ColorAt needs them rising; stops with equal offsets
  // keep their written order.
  std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
  QLinearGradient gradient(box.left() + brush.start_x * box.width(), box.top() + brush.start_y * box.height(),
                           box.left() + brush.end_x * box.width(), box.top() + brush.end_y * box.height());
  // With white at 0 and black at 2, position 1 gets the grey halfway, 128, not black.
  gradient.setColorAt(0, ToQColor(ColorAt(stops, 0)));
  for (const GradientStop& stop : stops) {
    if (stop.offset > 0 && stop.offset < 1) gradient.setColorAt(stop.offset, ToQColor(stop.color));
  }
  gradient.setColorAt(1, ToQColor(ColorAt(stops, 1)));
  return QBrush(gradient);
}

QColor BrushColor(const Brush& brush, const QColor& fallback) {
  switch (brush.kind) {
    case Brush::Kind::kSolid: return ToQColor(brush.color);
    case Brush::Kind::kLinearGradient:
      // This is the first stop as written, not the one with the lowest offset.
      if (!brush.stops.empty()) return ToQColor(brush.stops.front().color);
      break;
    case Brush::Kind::kNone: break;
  }
  return fallback;
}

}  // namespace ui::markup
