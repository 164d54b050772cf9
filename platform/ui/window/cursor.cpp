#include "platform/ui/window/cursor.h"

#include <QCursor>
#include <QWidget>

#include "platform/ui/window/native.h"

namespace ui {

void SetCursorShape(Window& window, CursorShape shape) {
  QWidget* widget = native::WidgetOf(window);
  if (widget == nullptr) return;
  switch (shape) {
    case CursorShape::kArrow:
      widget->unsetCursor();
      break;
    case CursorShape::kHand:
      widget->setCursor(Qt::PointingHandCursor);
      break;
    case CursorShape::kHelp:
      widget->setCursor(Qt::WhatsThisCursor);
      break;
    case CursorShape::kSizeWestEast:
      widget->setCursor(Qt::SizeHorCursor);
      break;
  }
}

CursorShape GetCursorShape(const Window& window) {
  const QWidget* widget = native::WidgetOf(window);
  if (widget == nullptr || !widget->testAttribute(Qt::WA_SetCursor)) return CursorShape::kArrow;
  switch (widget->cursor().shape()) {
    case Qt::PointingHandCursor:
      return CursorShape::kHand;
    case Qt::WhatsThisCursor:
      return CursorShape::kHelp;
    case Qt::SizeHorCursor:
      return CursorShape::kSizeWestEast;
    default:
      return CursorShape::kArrow;
  }
}

}  // namespace ui
