#pragma once

// ScrollViewer: one child seen through a viewport that scrolls vertically, by the wheel, by
// dragging the scroll bar's thumb or by clicking its track.

#include "platform/ui/markup/panels.h"

namespace ui::markup {

// VerticalScrollBarVisibility: Auto shows the bar only when the content is taller than the
// viewport, Visible always, Hidden never (the content still scrolls by the wheel), Disabled
// never and without scrolling (the content gets the viewport's height). The content always
// gets the viewport's width. Contract as Element.
class ScrollViewer : public Panel {
 public:
  static constexpr int kBarWidth = 17;

  ScrollViewer() : Panel("ScrollViewer") {}

  int offset() const { return offset_; }
  // Scrolls to `offset` pixels from the top, kept within the content; false when it did not
  // move.
  bool ScrollTo(int offset);
  int extent() const { return extent_; }    // the content's height
  int viewport() const { return viewport_; }
  bool bar_shown() const { return bar_shown_; }
  Rect BarRect() const;
  Rect ThumbRect() const;

  // Pointer input on the bar (the document routes it here): a press on the thumb starts a
  // drag, a press on the track scrolls a page. Each returns whether it took the event.
  bool PressBar(Point p);
  bool DragTo(Point p);
  void EndDrag() { dragging_ = false; }
  bool Wheel(int delta);

  Element* HitTest(Point p) override;

 protected:
  Size MeasureOverride(Size available) override;
  void ArrangeOverride(const Rect& box) override;
  void Render(DrawingContext& dc) const override;
  void DrawChildren(DrawingContext& dc) const override;
  void RenderOverlay(DrawingContext& dc) const override;
  bool AcceptsChild(const Element& child) const override { return child_count() == 0 && !child.IsInline(); }

 private:
  ScrollBarVisibility Mode() const;
  Rect Viewport() const;
  int offset_ = 0;
  int extent_ = 0;
  int viewport_ = 0;
  bool bar_shown_ = false;
  bool dragging_ = false;
  int drag_start_y_ = 0;
  int drag_start_offset_ = 0;
};

}  // namespace ui::markup
