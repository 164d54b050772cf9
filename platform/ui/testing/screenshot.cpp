/*
 * Paints a widget and its children into a picture with QWidget::grab, which needs no visible
 * screen, then saves it as PNG or reads one pixel. The path helpers also create the folder, which
 * saving does not, so get the path from them first.
 */
#include "platform/ui/testing/screenshot.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

#include <filesystem>
#include <string>

#include "platform/ui/window/native.h"

namespace ui::testing {

bool SaveScreenshot(const Window& window, std::string_view png_path) {
  QWidget* widget = native::WidgetOf(window);
  if (widget == nullptr) return false;
  const QPixmap picture = widget->grab();
  return !picture.isNull() && picture.save(QString::fromStdString(std::string(png_path)), "PNG");
}

bool SaveMenuBarPopupScreenshot(const Window& frame, int index, std::string_view png_path) {
  auto* main = qobject_cast<QMainWindow*>(native::WidgetOf(frame));
  // menuWidget is asked first because menuBar() would create an empty bar on a window that has
  // none.
  if (main == nullptr || main->menuWidget() == nullptr) return false;
  QMenuBar* bar = main->menuBar();
  const QList<QAction*> titles = bar->actions();
  if (index < 0 || index >= titles.size() || titles[index]->menu() == nullptr) return false;
  const QPointF at = bar->actionGeometry(titles[index]).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // The bar opens its menu without blocking, so control returns here with the menu still up.
  QApplication::sendEvent(bar, &press);
  QMenu* open = titles[index]->menu();
  if (!open->isVisible()) return false;
  const QPixmap picture = open->grab();
  // Closed before saving, so a failed write leaves no menu open.
  open->close();
  return !picture.isNull() && picture.save(QString::fromStdString(std::string(png_path)), "PNG");
}

Color PixelAt(const Window& window, Point p) {
  QWidget* widget = native::WidgetOf(window);
  if (widget == nullptr) return {};
  const QImage picture = widget->grab().toImage();
  // A picture 100 pixels wide accepts x from 0 to 99.
  if (!picture.valid(p.x, p.y)) return {};
  const QColor colour = picture.pixelColor(p.x, p.y);
  return {static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
          static_cast<uint8_t>(colour.blue())};
}

std::string ScreenshotPath(std::string_view name) {
  // The name may hold folders: "dialog/combo_closed" makes the folder dialog under the root.
  // Appending the extension as text keeps dots in a name, so "a.b" becomes "a.b.png".
  const std::filesystem::path path = std::filesystem::path(LUMIVANE_UI_SCREENSHOTS) / (std::string(name) + ".png");
  std::filesystem::create_directories(path.parent_path());
  return path.string();
}

std::string ScreenshotPath(std::string_view area, std::string_view name) {
  const std::filesystem::path path =
      std::filesystem::path(LUMIVANE_SCREENSHOTS) / std::string(area) / (std::string(name) + ".png");
  // Folders that already exist are no error; a failure to create them throws.
  std::filesystem::create_directories(path.parent_path());
  return path.string();
}

}  // namespace ui::testing
