/*
 * Brings up the tip of a tool bar button and saves a picture of it. The first function sends the
 * button a tooltip event, the second looks for the visible tip among the top-level windows.
 */
#include "platform/ui/testing/bar_tips.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QWidget>

#include "platform/ui/frame/tool_bar.h"
#include "platform/ui/window/native.h"

namespace ui::testing {

bool RestPointerOnButton(ToolBar& bar, int command_id) {
  QWidget* widget = native::WidgetOf(bar);
  // The bar lays its buttons out when shown.
  QApplication::processEvents();
  const Rect rect = bar.GetControlRect(command_id);
  if (widget == nullptr || rect.Width() <= 0) return false;
  // Looks up the child at the centre of the button's rectangle, clear of its edges.
  QWidget* button = widget->childAt(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
  if (button == nullptr) return false;
  const QPoint at(4, 4);
  QHelpEvent ask(QEvent::ToolTip, at, button->mapToGlobal(at));
  QApplication::sendEvent(button, &ask);
  return true;
}

bool SaveShownTooltipScreenshot(std::string_view png_path) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() != QLatin1String("bar_markup_tip") || !top->isVisible()) continue;
    const QString path = QString::fromUtf8(png_path.data(), static_cast<qsizetype>(png_path.size()));
    // QPixmap::save does not create directories, so the path is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return top->grab().save(path);
  }
  return false;
}

}  // namespace ui::testing
