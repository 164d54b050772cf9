#pragma once

// The layout containers: StackPanel, WrapPanel, Canvas, and the base they share. Grid has a
// file of its own.

#include "platform/ui/markup/element.h"

namespace ui::markup {

// A container of any number of non-inline children. Contract as Element.
class Panel : public Element {
 protected:
  explicit Panel(std::string type_name) : Element(std::move(type_name)) {}
  bool AcceptsChild(const Element& child) const override { return !child.IsInline(); }
};

// Children one below the other (Orientation Vertical, the default) or side by side, each as
// large as it asks along the stacking direction and as large as the panel across it.
class StackPanel : public Panel {
 public:
  StackPanel() : Panel("StackPanel") {}

 protected:
  Size MeasureOverride(Size available) override;
  void ArrangeOverride(const Rect& box) override;
};

// Children side by side (Orientation Horizontal, the default) that go on in a new line when
// the next one does not fit, or one below the other in new columns when Vertical.
class WrapPanel : public Panel {
 public:
  WrapPanel() : Panel("WrapPanel") {}

 protected:
  Size MeasureOverride(Size available) override;
  void ArrangeOverride(const Rect& box) override;

 private:
  struct Line {
    size_t first = 0;
    size_t count = 0;
    int depth = 0;  // the line's height (horizontal) or width (vertical)
  };
  std::vector<Line> Lines(int limit) const;
};

// Children at Canvas.Left / Canvas.Top (or Right / Bottom) at the size they ask; the canvas
// itself asks for no space, so what it holds overlays what follows it.
class Canvas : public Panel {
 public:
  Canvas() : Panel("Canvas") {}

 protected:
  Size MeasureOverride(Size available) override;
  void ArrangeOverride(const Rect& box) override;
};

}  // namespace ui::markup
