/*
 * Lays out a child inside a border and padding and paints the background and the frame. Measuring
 * and arranging both take the frame from Frame, so the space asked for matches the space later
 * taken away. Painting uses the border thickness alone, so the background also fills the padding.
 */
#include "platform/ui/markup/border.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "platform/ui/markup/drawing_context.h"
#include "platform/ui/markup/paint_support.h"

namespace ui::markup {

namespace {

// Border and padding added side by side: a border of 1 and a padding of 4 on the left give 5.
Thickness Frame(const Element& e) {
  const Thickness border = e.GetThickness(Property::kBorderThickness);
  const Thickness padding = e.GetThickness(Property::kPadding);
  return {border.left + padding.left, border.top + padding.top, border.right + padding.right,
          border.bottom + padding.bottom};
}

}  // namespace

// The child is measured with the frame taken off the available space, and the frame is added back
// to its answer.
Size Border::MeasureOverride(Size available) {
  const Thickness frame = Frame(*this);
  const Size inner = Element::MeasureOverride({Less(available.width, frame.Horizontal()),
                                               Less(available.height, frame.Vertical())});
  return {inner.width + frame.Horizontal(), inner.height + frame.Vertical()};
}

// The std::max keeps the child's box from turning inside out. With 5 on each side, a box from 0 to
// 100 gives 5 to 95, while one from 0 to 6 gives 5 to 5, an empty width.
void Border::ArrangeOverride(const Rect& box) {
  const Thickness frame = Frame(*this);
  Element::ArrangeOverride(Rect{box.left + frame.left, box.top + frame.top,
                                std::max(box.left + frame.left, box.right - frame.right),
                                std::max(box.top + frame.top, box.bottom - frame.bottom)});
}

void Border::Render(DrawingContext& dc) const {
  const Rect& box = bounds();
  if (box.IsEmpty()) return;
  const Brush background = GetBrush(Property::kBackground);
  const Brush frame_brush = GetBrush(Property::kBorderBrush);
  const Thickness frame = GetThickness(Property::kBorderThickness);
  // The left value of the corner radius serves all four corners.
  const int radius = std::max(0, GetThickness(Property::kCornerRadius).left);
  QPainter& painter = dc.painter();
  if (radius > 0) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outer;
    outer.addRoundedRect(ToQRect(box), radius, radius);
    if (!background.IsNone()) painter.fillPath(outer, ToQBrush(background, ToQRect(box)));
    // The frame is the outer shape minus a hole, so the background inside stays uncovered. The
    // hole's radius shrinks by the left thickness: 8 with a border of 2 gives 6, and 2 with a
    // border of 5 gives 0, a square hole.
    if (!frame_brush.IsNone() && frame.left > 0) {
      const QRectF inner = QRectF(ToQRect(box)).adjusted(frame.left, frame.top, -frame.right, -frame.bottom);
      QPainterPath ring = outer;
      QPainterPath hole;
      hole.addRoundedRect(inner, std::max(0, radius - frame.left), std::max(0, radius - frame.left));
      ring = ring.subtracted(hole);
      painter.fillPath(ring, ToQBrush(frame_brush, ToQRect(box)));
    }
    painter.restore();
    return;
  }
  dc.FillRect(box, background);
  if (frame_brush.IsNone()) return;
  // One brush made for the whole box serves all four strips.
  const QBrush fill = ToQBrush(frame_brush, ToQRect(box));
  // Top is served first and bottom gets what is left: at height 3 with 2 and 2, top is 2, bottom 1
  // and middle 0. The side strips cover only the middle, so a translucent brush does not paint the
  // corners twice.
  const int top = std::min(frame.top, box.Height());
  const int bottom = std::min(frame.bottom, box.Height() - top);
  painter.fillRect(QRect(box.left, box.top, box.Width(), top), fill);
  painter.fillRect(QRect(box.left, box.bottom - bottom, box.Width(), bottom), fill);
  const int middle = box.Height() - top - bottom;
  painter.fillRect(QRect(box.left, box.top + top, std::min(frame.left, box.Width()), middle), fill);
  painter.fillRect(QRect(box.right - std::min(frame.right, box.Width()), box.top + top, std::min(frame.right, box.Width()), middle), fill);
}

}  // namespace ui::markup
