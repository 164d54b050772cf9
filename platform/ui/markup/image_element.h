#pragma once

// The Image element: an icon of the markup context's image manager named by its number
// (Source='33922'), an icon resource of the program ("res://#33922"), or a named picture
// resource ("res://banner"). Other sources (files, addresses) show nothing.

#include "platform/ui/images/image.h"
#include "platform/ui/markup/element.h"

namespace ui::markup {

// Shown at the picture's own size unless Width or Height ask for another (the icon's picture
// of that size is taken when the image manager holds one); with Stretch Uniform (the default)
// it shrinks, keeping its shape, into less space than it needs. Drawn greyed while disabled
// and in the hot look while the pointer is over an image that reacts to clicks. Contract as
// Element.
class ImageElement : public Element {
 public:
  ImageElement() : Element("Image") {}

  // The picture the element would draw in its current state at `size` (0: its own size).
  ::ui::Image Picture(int size) const;

 protected:
  Size MeasureOverride(Size available) override;
  void Render(DrawingContext& dc) const override;
  const PropertyValue* ClassDefault(Property property) const override;
};

}  // namespace ui::markup
