/*
 * Lays out, paints and scrolls a single child that may be taller than the space given to it.
 * Measuring makes a first choice about the bar; arranging settles it, records the extent and
 * viewport heights and clamps the offset. The rectangles of viewport, bar and thumb are not stored
 * but computed from that state whenever they are needed. Wheel, track presses and thumb drags all
 * end in ScrollTo, which moves the child without a new measure, so input depends on an arrangement
 * having run first.
 */
#include "platform/ui/markup/scroll_viewer.h"

#include <QPainter>

#include <algorithm>

#include "platform/ui/markup/drawing_context.h"
#include "platform/ui/markup/paint_support.h"

namespace ui::markup {

namespace {

constexpr int kWheelStep = 48;  // pixels per notch of the wheel
constexpr int kMinThumb = 12;

}  // namespace

ScrollBarVisibility ScrollViewer::Mode() const {
  return GetEnum(Property::kVerticalScrollBarVisibility, ScrollBarVisibility::kVisible);
}

// A scrolling mode measures the content with unlimited height to learn its full extent. Auto first
// tries without the bar and measures again 17 pixels narrower if the content is too tall: with 200
// x 100 available and content 150 tall, the second pass gets width 183. An unlimited width is
// passed on as it is, since there is no right edge to take the bar from.
Size ScrollViewer::MeasureOverride(Size available) {
  Element* content = child(0);
  if (content == nullptr) return {};
  const ScrollBarVisibility mode = Mode();
  const bool scrolls = mode != ScrollBarVisibility::kDisabled;
  const int height = scrolls ? kInfinite : available.height;
  bar_shown_ = mode == ScrollBarVisibility::kVisible;
  int width = bar_shown_ && available.width < kInfinite ? std::max(0, available.width - kBarWidth) : available.width;
  content->Measure({width, height});
  if (mode == ScrollBarVisibility::kAuto && available.height < kInfinite &&
      content->desired_size().height > available.height) {
    bar_shown_ = true;
    if (available.width < kInfinite) {
      width = std::max(0, available.width - kBarWidth);
      content->Measure({width, height});
    }
  }
  const Size d = content->desired_size();
  return {std::min(available.width, d.width + (bar_shown_ ? kBarWidth : 0)), std::min(available.height, d.height)};
}

void ScrollViewer::ArrangeOverride(const Rect& box) {
  Element* content = child(0);
  viewport_ = box.Height();
  if (content == nullptr) {
    extent_ = 0;
    offset_ = 0;
    return;
  }
  // The space may have grown or shrunk since the measure: decide on the bar again.
  const ScrollBarVisibility mode = Mode();
  extent_ = content->desired_size().height;
  if (mode == ScrollBarVisibility::kAuto) {
    // The bar changes the content's width and so possibly its height, which is why a changed
    // decision needs a new measure and a new extent before the offset is clamped.
    const bool needed = extent_ > viewport_;
    if (needed != bar_shown_) {
      bar_shown_ = needed;
      content->Measure({std::max(0, box.Width() - (bar_shown_ ? kBarWidth : 0)), kInfinite});
      extent_ = content->desired_size().height;
    }
  }
  // Content that became shorter pulls the offset back, to 0 when it all fits.
  offset_ = std::clamp(offset_, 0, std::max(0, extent_ - viewport_));
  const Rect view = Viewport();
  content->Arrange(Rect::FromSize(view.left, view.top - offset_, view.Width(), std::max(extent_, view.Height())));
}

Rect ScrollViewer::Viewport() const {
  const Rect& box = bounds();
  return Rect{box.left, box.top, bar_shown_ ? std::max(box.left, box.right - kBarWidth) : box.right, box.bottom};
}

Rect ScrollViewer::BarRect() const {
  if (!bar_shown_) return {};
  const Rect& box = bounds();
  return Rect{std::max(box.left, box.right - kBarWidth), box.top, box.right, box.bottom};
}

// Heights are in proportion: with a track and viewport of 100 and an extent of 400 the thumb is 25
// high, leaving 75 to travel, so offset 150 of 300 puts it 37 below the top. The products are
// formed in long long because track times viewport could overflow an int.
Rect ScrollViewer::ThumbRect() const {
  const Rect bar = BarRect();
  if (bar.IsEmpty() || extent_ <= viewport_) return {};
  const int track = bar.Height();
  const int thumb = std::max(kMinThumb, static_cast<int>(static_cast<long long>(track) * viewport_ / std::max(1, extent_)));
  const int room = std::max(0, track - thumb);
  const int top = bar.top + static_cast<int>(static_cast<long long>(room) * offset_ / std::max(1, extent_ - viewport_));
  return Rect{bar.left + 2, top, bar.right - 2, top + thumb};
}

bool ScrollViewer::ScrollTo(int offset) {
  const int clamped = std::clamp(offset, 0, std::max(0, extent_ - viewport_));
  if (clamped == offset_) return false;
  offset_ = clamped;
  // The content moves: a new arrangement, without measuring again.
  if (Element* content = child(0)) {
    const Rect view = Viewport();
    content->Arrange(Rect::FromSize(view.left, view.top - offset_, view.Width(), std::max(extent_, view.Height())));
  }
  InvalidateVisual();
  return true;
}

bool ScrollViewer::PressBar(Point p) {
  if (!BarRect().Contains(p)) return false;
  const Rect thumb = ThumbRect();
  if (thumb.Contains(p)) {
    dragging_ = true;
    drag_start_y_ = p.y;
    drag_start_offset_ = offset_;
  } else if (!thumb.IsEmpty()) {
    // A page is one viewport height; ScrollTo clamps it at the ends.
    ScrollTo(p.y < thumb.top ? offset_ - viewport_ : offset_ + viewport_);
  }
  return true;
}

bool ScrollViewer::DragTo(Point p) {
  if (!dragging_) return false;
  const Rect bar = BarRect();
  const Rect thumb = ThumbRect();
  const int room = std::max(1, bar.Height() - thumb.Height());
  // Counts from where the drag began, not from the last move, so rounding does not add up. With 75
  // pixels of travel and 300 of hidden content, moving the pointer by 10 scrolls by 40.
  ScrollTo(drag_start_offset_ + static_cast<int>(static_cast<long long>(p.y - drag_start_y_) * (extent_ - viewport_) / room));
  return true;
}

bool ScrollViewer::Wheel(int delta) {
  if (Mode() == ScrollBarVisibility::kDisabled || extent_ <= viewport_) return false;
  // Taken also at either end, so that the wheel does not scroll what lies around the viewer.
  ScrollTo(offset_ - delta * kWheelStep / 120);
  return true;
}

Element* ScrollViewer::HitTest(Point p) {
  if (visibility() != Visibility::kVisible || !bounds().Contains(p)) return nullptr;
  // Content can be arranged beyond the viewport, so points on the bar or outside the view must not
  // reach it.
  if (!BarRect().Contains(p) && Viewport().Contains(p)) {
    if (Element* content = child(0)) {
      if (Element* hit = content->HitTest(p)) return hit;
    }
  }
  return this;
}

void ScrollViewer::Render(DrawingContext& dc) const { Element::Render(dc); }

void ScrollViewer::DrawChildren(DrawingContext& dc) const {
  QPainter& painter = dc.painter();
  painter.save();
  // Intersecting keeps a clip set further out in force, and restore() brings it back for what is
  // painted next.
  painter.setClipRect(ToQRect(Viewport()), Qt::IntersectClip);
  Element::DrawChildren(dc);
  painter.restore();
}

void ScrollViewer::RenderOverlay(DrawingContext& dc) const {
  const Rect bar = BarRect();
  if (bar.IsEmpty()) return;
  QPainter& painter = dc.painter();
  painter.fillRect(ToQRect(bar), QColor(0xF0, 0xF0, 0xF0));
  const Rect thumb = ThumbRect();
  if (!thumb.IsEmpty()) painter.fillRect(ToQRect(thumb), dragging_ ? QColor(0x60, 0x60, 0x60) : QColor(0xC2, 0xC2, 0xC2));
}

}  // namespace ui::markup
