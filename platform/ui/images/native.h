#pragma once

// The Qt side of pictures, for the UI layer's own sources only (never included by a public
// header of the layer).

#include <QImage>

#include "platform/ui/images/image.h"

namespace ui {

struct Image::Data {
  QImage pixels;
};

namespace native {

// The pixels of a picture; an empty QImage for a null picture.
const QImage& PixelsOf(const Image& image);
// A picture holding `pixels`; a null picture when they are empty.
Image ImageFrom(QImage pixels);

}  // namespace native
}  // namespace ui
