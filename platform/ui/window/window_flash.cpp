#include "platform/ui/window/window_flash.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

#include "platform/ui/app/timer_queue.h"
#include "platform/ui/window/native.h"
#include "platform/ui/window/window.h"

namespace ui {

namespace {

// The flash's timer, on the window's handle, at an id no window of ours sets itself.
constexpr uintptr_t kFlashTimer = ~uintptr_t{0} - 1;
constexpr const char* kLit = "lumivane.flash.lit";
constexpr const char* kLeft = "lumivane.flash.left";

void Light(QWidget& widget, bool lit) {
  widget.setProperty(kLit, lit);
  // The task bar entry asks for attention while lit; the caption is redrawn either way.
  if (lit) QApplication::alert(&widget, 0);
  widget.update();
}

void Step(WindowHandle handle) {
  Window* window = Window::FromHandle(handle);
  QWidget* widget = window != nullptr ? native::WidgetOf(*window) : nullptr;
  if (widget == nullptr) return;
  if (widget->property(kLit).toBool()) {
    Light(*widget, false);
    if (widget->property(kLeft).toInt() == 0) TimerQueue::Instance().Kill(handle, kFlashTimer);
    return;
  }
  const int left = widget->property(kLeft).toInt();
  widget->setProperty(kLeft, left - 1);
  Light(*widget, true);
}

}  // namespace

void FlashWindow(Window& window, int count, uint32_t interval_ms) {
  QWidget* widget = native::WidgetOf(window);
  if (widget == nullptr) return;
  const WindowHandle handle = window.handle();
  TimerQueue::Instance().Kill(handle, kFlashTimer);
  widget->setProperty(kLeft, 0);
  Light(*widget, false);
  if (count < 1) return;
  widget->setProperty(kLeft, count);
  Step(handle);
  TimerQueue::Instance().Set(handle, kFlashTimer, interval_ms, [handle] { Step(handle); });
}

bool IsFlashLit(const Window& window) {
  const QWidget* widget = native::WidgetOf(window);
  return widget != nullptr && widget->property(kLit).toBool();
}

int FlashesLeft(const Window& window) {
  const QWidget* widget = native::WidgetOf(window);
  return widget != nullptr ? widget->property(kLeft).toInt() : 0;
}

}  // namespace ui
