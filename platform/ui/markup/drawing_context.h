#pragma once

// The surface elements draw on. Built-in elements draw with the toolkit's painter through
// painter(); custom elements can use the few operations below without knowing the toolkit.

#include "platform/ui/markup/types.h"
#include "platform/ui/window/geometry.h"

class QPainter;

namespace ui::markup {

// Wraps a painter for the length of one paint; UI thread. Not copyable.
class DrawingContext {
 public:
  explicit DrawingContext(QPainter& painter) : painter_(painter) {}
  DrawingContext(const DrawingContext&) = delete;
  DrawingContext& operator=(const DrawingContext&) = delete;

  QPainter& painter() const { return painter_; }

  // Fills `rect` with the brush (a gradient runs across `rect`).
  void FillRect(const Rect& rect, const Brush& brush);
  // A frame of `thickness` pixels inside `rect`.
  void StrokeRect(const Rect& rect, Color32 color, int thickness);
  // The dotted frame of the keyboard focus inside `rect`.
  void DrawFocusRect(const Rect& rect);

 private:
  QPainter& painter_;
};

}  // namespace ui::markup
