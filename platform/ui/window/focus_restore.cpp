#include "platform/ui/window/focus_restore.h"

#include <QWidget>

#include "platform/ui/window/native.h"
#include "platform/ui/window/window.h"

namespace ui {

bool GiveFocusTo(WindowHandle handle) {
  Window* window = Window::FromHandle(handle);
  QWidget* widget = window != nullptr ? native::WidgetOf(*window) : nullptr;
  if (widget == nullptr || !widget->isVisible() || !widget->isEnabled()) return false;
  widget->window()->activateWindow();
  widget->setFocus(Qt::OtherFocusReason);
  return true;
}

ScopedFocusRestore::ScopedFocusRestore() : remembered_(Window::Focused()) {}

ScopedFocusRestore::~ScopedFocusRestore() {
  if (remembered_ != 0) GiveFocusTo(remembered_);
}

}  // namespace ui
