/*
 * Measures and paints rectangles, straight lines and polylines from their markup properties. Line
 * and Polyline ask for space up to their furthest right and bottom coordinates plus half the
 * stroke, while Rectangle asks for none. Each Render takes its pen from StrokePen, skips the
 * outline when there is none, and wraps its painter changes in save and restore so that they do
 * not leak into later drawing.
 */
#include "platform/ui/markup/shapes.h"

#include <QPainter>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

#include "platform/ui/markup/drawing_context.h"
#include "platform/ui/markup/paint_support.h"

namespace ui::markup {

namespace {

// A missing thickness counts as 1 and a negative one as 0.
double StrokeWidth(const Element& e) { return std::max(0.0, e.GetNumber(Property::kStrokeThickness, 1.0)); }

// The pen of a shape's Stroke, or none.
bool StrokePen(const Element& e, QPen& pen) {
  const Brush stroke = e.GetBrush(Property::kStroke);
  const double width = StrokeWidth(e);
  // A width of 0 has to be refused here, because Qt draws a pen of width 0 as a one-pixel line.
  // The caller's pen is left untouched when this returns false.
  if (stroke.IsNone() || width <= 0) return false;
  pen = QPen(BrushColor(stroke, Qt::black), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  return true;
}

// Half the stroke lies beyond the far point, and rounding up keeps a partly covered pixel: a right
// end at 100 with stroke 1 gives 100.5, so 101.
Size Extent(double right, double bottom, double stroke) {
  return {static_cast<int>(std::ceil(std::max(0.0, right + stroke / 2))),
          static_cast<int>(std::ceil(std::max(0.0, bottom + stroke / 2)))};
}

// Centres a one-pixel line on the pixels it covers.
double Snap(double v, double width) { return std::fmod(width, 2.0) == 1.0 ? std::floor(v) + 0.5 : v; }

}  // namespace

Size Rectangle::MeasureOverride(Size) { return {}; }

void Rectangle::Render(DrawingContext& dc) const {
  dc.FillRect(bounds(), GetBrush(Property::kFill));
  QPen pen;
  if (!StrokePen(*this, pen) || bounds().IsEmpty()) return;
  const double half = pen.widthF() / 2;
  QPainter& painter = dc.painter();
  painter.save();
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // The pen is centred on the path, so the path is pulled in by half its width; a stroke of 4
  // moves each side in by 2 and the outline stays within the bounds.
  painter.drawRect(QRectF(ToQRect(bounds())).adjusted(half, half, -half, -half));
  painter.restore();
}

Size Line::MeasureOverride(Size) {
  return Extent(std::max(GetNumber(Property::kX1, 0), GetNumber(Property::kX2, 0)),
                std::max(GetNumber(Property::kY1, 0), GetNumber(Property::kY2, 0)), StrokeWidth(*this));
}

void Line::Render(DrawingContext& dc) const {
  QPen pen;
  if (!StrokePen(*this, pen)) return;
  const double w = pen.widthF();
  const double x1 = GetNumber(Property::kX1, 0), y1 = GetNumber(Property::kY1, 0);
  const double x2 = GetNumber(Property::kX2, 0), y2 = GetNumber(Property::kY2, 0);
  const double left = bounds().left, top = bounds().top;
  // Horizontal and vertical lines sit on whole pixels, as the grid lines of a chart expect.
  const double sx1 = x1 == x2 ? Snap(left + x1, w) : left + x1;
  const double sx2 = x1 == x2 ? Snap(left + x2, w) : left + x2;
  // With width 1 and top + y1 = 30 the line is drawn at 30.5 and fills exactly row 30. A width of
  // 2 at 30 already covers rows 29 and 30, so Snap leaves it alone.
  const double sy1 = y1 == y2 ? Snap(top + y1, w) : top + y1;
  const double sy2 = y1 == y2 ? Snap(top + y2, w) : top + y2;
  QPainter& painter = dc.painter();
  painter.save();
  painter.setPen(pen);
  painter.drawLine(QPointF(sx1, sy1), QPointF(sx2, sy2));
  painter.restore();
}

Size Polyline::MeasureOverride(Size) {
  const PropertyValue* value = GetValue(Property::kPoints);
  const auto* points = value != nullptr ? std::get_if<std::vector<PointD>>(value) : nullptr;
  // Starting at 0 means that points with negative coordinates add nothing to the size.
  double right = 0, bottom = 0;
  if (points != nullptr) {
    for (const PointD& p : *points) {
      right = std::max(right, p.x);
      bottom = std::max(bottom, p.y);
    }
  }
  return Extent(right, bottom, StrokeWidth(*this));
}

void Polyline::Render(DrawingContext& dc) const {
  QPen pen;
  const PropertyValue* value = GetValue(Property::kPoints);
  const auto* points = value != nullptr ? std::get_if<std::vector<PointD>>(value) : nullptr;
  // A single point makes no segment, so fewer than two draw nothing.
  if (!StrokePen(*this, pen) || points == nullptr || points->size() < 2) return;
  QPolygonF line;
  for (const PointD& p : *points) line << QPointF(bounds().left + p.x, bounds().top + p.y);
  QPainter& painter = dc.painter();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(pen);
  painter.drawPolyline(line);
  painter.restore();
}

}  // namespace ui::markup
