#include "platform/ui/window/message_font.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>

namespace ui {

const Window::TextFont& MessageFont() {
  // The toolkit keeps a font per widget kind; its message box's is the platform's message font.
  static const Window::TextFont font = [] {
    const QFont message = QApplication::font("QMessageBox");
    return Window::TextFont{QFontInfo(message).family().toStdString(), QFontInfo(message).pixelSize(),
                            message.weight()};
  }();
  return font;
}

}  // namespace ui
