/*
 * Forwards each drawing call to the borrowed QPainter, converting rectangles, colours and text to
 * Qt's types.
 */
#include "platform/ui/controls/owner_draw.h"

#include <QPainter>

#include "platform/ui/images/native.h"
#include "platform/ui/window/native.h"

namespace ui {

void DrawSurface::FillRect(const Rect& rect, Color color) {
  painter_.fillRect(native::ToQRect(rect), native::ToQColor(color));
}

void DrawSurface::DrawImage(const Image& image, const Rect& target) {
  if (image.IsNull()) return;
  painter_.drawImage(native::ToQRect(target), native::PixelsOf(image));
}

void DrawSurface::DrawText(const Rect& rect, std::string_view text, Color color) {
  // The pen belongs to the shared painter, so it is put back afterwards.
  painter_.save();
  painter_.setPen(native::ToQColor(color));
  // The size is passed because a string_view need not end in a null.
  painter_.drawText(native::ToQRect(rect), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  painter_.restore();
}

}  // namespace ui
