#include "platform/ui/testing/screenshot.h"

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

std::string ScreenshotPath(std::string_view name) {
  const std::filesystem::path path = std::filesystem::path(LUMIVANE_UI_SCREENSHOTS) / (std::string(name) + ".png");
  std::filesystem::create_directories(path.parent_path());
  return path.string();
}

}  // namespace ui::testing
