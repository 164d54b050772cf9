#pragma once

// Shapes: Rectangle (Fill, Stroke), Line (X1, Y1, X2, Y2) and Polyline (Points), drawn with
// Stroke and StrokeThickness.

#include "platform/ui/markup/element.h"

namespace ui::markup {

// Asks for no size of its own: Width and Height (or stretching) give it one.
class Rectangle : public Element {
 public:
  Rectangle() : Element("Rectangle") {}

 protected:
  Size MeasureOverride(Size available) override;
  void Render(DrawingContext& dc) const override;
};

// Lines in the element's own coordinates; the element asks for the space up to their far end.
class Line : public Element {
 public:
  Line() : Element("Line") {}

 protected:
  Size MeasureOverride(Size available) override;
  void Render(DrawingContext& dc) const override;
};

class Polyline : public Element {
 public:
  Polyline() : Element("Polyline") {}

 protected:
  Size MeasureOverride(Size available) override;
  void Render(DrawingContext& dc) const override;
};

}  // namespace ui::markup
