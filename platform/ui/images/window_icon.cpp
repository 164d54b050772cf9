/*
 * Keeps a window's two icons as dynamic properties of its Qt widget and builds the QIcon the
 * widget shows from whichever of them are set. Both functions reach the pictures through IconOf,
 * so setting and getting agree on the property names.
 */
#include "platform/ui/images/window_icon.h"

#include <QIcon>
#include <QPixmap>
#include <QVariant>
#include <QWidget>

#include "platform/ui/images/native.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {

// The pictures stay with the widget, so they go when the window goes.
const char* PropertyName(WindowIconSize size) {
  return size == WindowIconSize::kBig ? "lumivane.icon.big" : "lumivane.icon.small";
}

Image IconOf(const QWidget& widget, WindowIconSize size) {
  const QVariant value = widget.property(PropertyName(size));
  return value.isValid() ? native::ImageFrom(value.value<QImage>()) : Image();
}

}  // namespace

Image SetWindowIcon(Window& window, WindowIconSize size, const Image& icon) {
  QWidget* widget = native::WidgetOf(window);
  if (widget == nullptr) return {};
  // Read before the property is overwritten, or the old icon would be lost.
  Image previous = IconOf(*widget, size);
  // An invalid QVariant removes a dynamic property, which IconOf then reports as a null picture.
  widget->setProperty(PropertyName(size), icon.IsNull() ? QVariant() : QVariant(native::PixelsOf(icon)));
  // Rebuilt from both stored pictures each time, so changing one size keeps the other in the shown
  // icon.
  QIcon shown;
  for (WindowIconSize each : {WindowIconSize::kBig, WindowIconSize::kSmall}) {
    const Image picture = IconOf(*widget, each);
    if (!picture.IsNull()) shown.addPixmap(QPixmap::fromImage(native::PixelsOf(picture)));
  }
  widget->setWindowIcon(shown);
  return previous;
}

Image GetWindowIcon(const Window& window, WindowIconSize size) {
  const QWidget* widget = native::WidgetOf(window);
  return widget == nullptr ? Image() : IconOf(*widget, size);
}

}  // namespace ui
