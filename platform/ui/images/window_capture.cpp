/*
 * Grabs a window's current look into an Image and reads pixels back out of Images, answering with
 * empty results or 0 instead of failing on bad coordinates.
 */
#include "platform/ui/images/window_capture.h"

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include "platform/ui/images/native.h"
#include "platform/ui/window/native.h"

namespace ui {

Image CaptureWindow(const Window& window, const Rect& part) {
  QWidget* widget = native::WidgetOf(window);
  if (widget == nullptr) return {};
  // Right and bottom are exclusive, so they become a width and height. In a 100 px wide window, a
  // part from 90 to 120 is cut to 90 to 99.
  const QRect wanted = QRect(part.left, part.top, part.right - part.left, part.bottom - part.top) & widget->rect();
  if (wanted.isEmpty()) return {};
  return native::ImageFrom(widget->grab(wanted).toImage().convertToFormat(QImage::Format_ARGB32));
}

std::vector<uint32_t> ImageRowArgb(const Image& image, int y) {
  const QImage& pixels = native::PixelsOf(image);
  if (y < 0 || y >= pixels.height()) return {};
  std::vector<uint32_t> row(static_cast<size_t>(pixels.width()));
  // QImage::pixel gives plain, not premultiplied, ARGB whatever format the picture is stored in.
  for (int x = 0; x < pixels.width(); ++x) row[static_cast<size_t>(x)] = pixels.pixel(x, y);
  return row;
}

uint32_t ImagePixelArgb(const Image& image, int x, int y) {
  const QImage& pixels = native::PixelsOf(image);
  return pixels.valid(x, y) ? pixels.pixel(x, y) : 0;
}

}  // namespace ui
