/*
 * Implements the small set of drawing operations for elements on top of the painter, where empty
 * rectangles draw nothing and frames stay inside the rectangle given.
 */
#include "platform/ui/markup/drawing_context.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

#include "platform/ui/markup/paint_support.h"

namespace ui::markup {

void DrawingContext::FillRect(const Rect& rect, const Brush& brush) {
  if (rect.IsEmpty() || brush.IsNone()) return;
  painter_.fillRect(ToQRect(rect), ToQBrush(brush, ToQRect(rect)));
}

void DrawingContext::StrokeRect(const Rect& rect, Color32 color, int thickness) {
  if (rect.IsEmpty() || thickness <= 0) return;
  const QColor qcolor = ToQColor(color);
  const int t = std::min({thickness, rect.Width(), rect.Height()});
  painter_.fillRect(QRect(rect.left, rect.top, rect.Width(), t), qcolor);
  painter_.fillRect(QRect(rect.left, rect.bottom - t, rect.Width(), t), qcolor);
  // The side strips leave out the corners, which a translucent colour would otherwise cover twice.
  // For a height of 10 and t = 2 they start at 2 and are 6 high.
  painter_.fillRect(QRect(rect.left, rect.top + t, t, rect.Height() - 2 * t), qcolor);
  painter_.fillRect(QRect(rect.right - t, rect.top + t, t, rect.Height() - 2 * t), qcolor);
}

void DrawingContext::DrawFocusRect(const Rect& rect) {
  if (rect.IsEmpty()) return;
  painter_.save();
  QPen pen(Qt::black, 1, Qt::DotLine);
  painter_.setPen(pen);
  painter_.setBrush(Qt::NoBrush);
  // The half-pixel inset keeps the line inside: a width of 10 from 0 runs from 0.5 to 9.5.
  painter_.drawRect(QRectF(rect.left + 0.5, rect.top + 0.5, rect.Width() - 1, rect.Height() - 1));
  painter_.restore();
}

}  // namespace ui::markup
