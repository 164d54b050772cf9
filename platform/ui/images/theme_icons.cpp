#include "platform/ui/images/theme_icons.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "platform/ui/app/qt_text.h"
#include "platform/ui/images/native.h"

namespace ui {

namespace {

// Theme lookups go to the suite's theme, whatever theme the desktop names, in the data folders'
// "icons" folders (a platform without a desktop theme, such as the offscreen one, names none).
void UseSuiteTheme() {
  static const bool chosen = [] {
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& folder : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "icons", QStandardPaths::LocateDirectory)) {
      if (!paths.contains(folder)) paths.append(folder);
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(ToQt(kIconThemeName));
    return true;
  }();
  (void)chosen;
}

}  // namespace

bool HasThemeIcon(std::string_view name) {
  // Theme icons are drawn by the GUI application; without one there is none to draw.
  if (name.empty() || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    return false;
  }
  UseSuiteTheme();
  return QIcon::hasThemeIcon(ToQt(name));
}

Image ThemeIcon(std::string_view name, int size) {
  if (size < 1 || !HasThemeIcon(name)) return Image();
  const QIcon icon = QIcon::fromTheme(ToQt(name));
  // Drawn at exactly the size asked for: the scalable picture is rendered there, never scaled.
  QImage pixels = icon.pixmap(QSize(size, size), 1.0).toImage();
  if (pixels.isNull()) return Image();
  if (pixels.width() != size || pixels.height() != size) {
    QImage square(size, size, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    // A picture the theme keeps smaller than asked for is centred on a square of that size.
    const QImage fitted = pixels.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&square);
    painter.drawImage((size - fitted.width()) / 2, (size - fitted.height()) / 2, fitted);
    painter.end();
    pixels = square;
  }
  return native::ImageFrom(pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

}  // namespace ui
