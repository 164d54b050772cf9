#pragma once

// Border: a child inside a frame (BorderThickness, BorderBrush, CornerRadius) with Padding and
// a Background; and Page, the plain root container of a markup text.

#include "platform/ui/markup/panels.h"

namespace ui::markup {

// Holds one child (several overlay each other). Contract as Element.
class Border : public Panel {
 public:
  Border() : Panel("Border") {}

 protected:
  explicit Border(std::string type_name) : Panel(std::move(type_name)) {}
  Size MeasureOverride(Size available) override;
  void ArrangeOverride(const Rect& box) override;
  void Render(DrawingContext& dc) const override;
};

// The root of a page of markup: a border without a frame of its own.
class Page : public Border {
 public:
  Page() : Border("Page") {}
};

}  // namespace ui::markup
