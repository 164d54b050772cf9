/*
 * Holds the pixel work behind Image on top of QImage. New pixels enter an Image through ImageFrom,
 * which brings them to premultiplied ARGB32 and turns an empty QImage into a null picture, so a
 * failed decode needs no separate path. Code that looks at single pixels converts to plain ARGB32
 * first and works on that copy, which leaves the shared pixels untouched.
 */
#include "platform/ui/images/image.h"

#include <QImage>

#include "platform/ui/images/blank_image.h"
#include "platform/ui/images/native.h"

namespace ui {

namespace native {

const QImage& PixelsOf(const Image& image) {
  // The function returns a reference, so the empty picture has to outlive the call; for a non-null
  // image the reference lasts only while some Image still shares the data.
  static const QImage kNone;
  return image.IsNull() ? kNone : image.data()->pixels;
}

Image ImageFrom(QImage pixels) {
  if (pixels.isNull()) return Image();
  auto data = std::make_shared<Image::Data>();
  data->pixels = std::move(pixels).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return Image(std::move(data));
}

}  // namespace native

Image Image::Decode(std::span<const uint8_t> data) {
  QImage pixels;
  if (data.empty() || !pixels.loadFromData(data.data(), static_cast<int>(data.size()))) return Image();
  return native::ImageFrom(std::move(pixels));
}

Size Image::size() const {
  if (IsNull()) return {};
  return {data_->pixels.width(), data_->pixels.height()};
}

bool IsBlank(const Image& image) {
  if (image.IsNull()) return true;
  const QImage pixels = native::PixelsOf(image).convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < pixels.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    for (int x = 0; x < pixels.width(); ++x) {
      if (qAlpha(line[x]) != 0) return false;
    }
  }
  return true;
}

Image Image::Scaled(int width, int height) const {
  if (IsNull() || width < 1 || height < 1) return Image();
  if (size() == Size{width, height}) return *this;
  return native::ImageFrom(data_->pixels.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

Image Image::Part(const Rect& part) const {
  // QImage::copy would fill an area outside the picture with transparent pixels, so a part that
  // sticks out is refused here.
  if (IsNull() || part.IsEmpty() || part.left < 0 || part.top < 0 || part.right > size().width ||
      part.bottom > size().height) {
    return Image();
  }
  return native::ImageFrom(data_->pixels.copy(part.left, part.top, part.Width(), part.Height()));
}

Image Image::Greyed() const {
  if (IsNull()) return Image();
  QImage grey = data_->pixels.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < grey.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
    for (int x = 0; x < grey.width(); ++x) {
      const QRgb pixel = line[x];
      const int level = qGray(pixel);
      // Alpha 255 becomes 153. The colour is not premultiplied here, so alpha can change without
      // adjusting the grey level.
      line[x] = qRgba(level, level, level, qAlpha(pixel) * 3 / 5);
    }
  }
  return native::ImageFrom(std::move(grey));
}

}  // namespace ui
