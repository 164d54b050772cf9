#include "platform/ui/window/window_state.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include "platform/ui/window/native.h"
#include "platform/ui/window/window.h"

namespace ui {

namespace {

// What full screen replaced, kept with the widget until it ends.
constexpr const char* kSavedPlacement = "lumivane.full_screen.placement";
constexpr const char* kSavedFlags = "lumivane.full_screen.flags";
constexpr const char* kSavedMaximized = "lumivane.full_screen.maximized";

QWidget* TopLevelOf(const Window& window) {
  QWidget* widget = native::WidgetOf(window);
  return widget != nullptr && widget->isWindow() ? widget : nullptr;
}

bool IsFullScreen(const QWidget& widget) { return widget.property(kSavedPlacement).isValid(); }

QRect NearestScreen(const QWidget& widget) {
  QScreen* screen = QGuiApplication::screenAt(widget.geometry().center());
  if (screen == nullptr) screen = widget.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry() : widget.geometry();
}

}  // namespace

ShowState GetShowState(const Window& window) {
  const QWidget* widget = TopLevelOf(window);
  if (widget == nullptr) return ShowState::kNormal;
  if (widget->isMinimized()) return ShowState::kMinimized;
  if (IsFullScreen(*widget)) return ShowState::kFullScreen;
  if (widget->isMaximized()) return ShowState::kMaximized;
  return ShowState::kNormal;
}

void Minimize(Window& window) {
  if (QWidget* widget = TopLevelOf(window)) widget->setWindowState(widget->windowState() | Qt::WindowMinimized);
}

void Maximize(Window& window) {
  QWidget* widget = TopLevelOf(window);
  if (widget == nullptr || IsFullScreen(*widget)) return;
  widget->setWindowState((widget->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
  widget->show();
}

void Restore(Window& window) {
  QWidget* widget = TopLevelOf(window);
  if (widget == nullptr) return;
  if (widget->isMinimized()) {
    widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
  } else if (widget->isMaximized()) {
    widget->setWindowState(widget->windowState() & ~Qt::WindowMaximized);
  }
  widget->show();
}

bool SetFullScreen(Window& window, bool on) {
  QWidget* widget = TopLevelOf(window);
  if (widget == nullptr || IsFullScreen(*widget) == on) return false;
  const bool shown = widget->isVisible();
  if (on) {
    const bool maximized = widget->isMaximized();
    if (maximized || widget->isMinimized()) widget->setWindowState(Qt::WindowNoState);
    widget->setProperty(kSavedMaximized, maximized);
    widget->setProperty(kSavedPlacement, widget->geometry());
    widget->setProperty(kSavedFlags, static_cast<int>(widget->windowFlags()));
    const QRect screen = NearestScreen(*widget);
    widget->setWindowFlags(widget->windowFlags() | Qt::FramelessWindowHint);
    widget->setGeometry(screen);
  } else {
    const QRect placement = widget->property(kSavedPlacement).toRect();
    const bool maximized = widget->property(kSavedMaximized).toBool();
    const auto flags = static_cast<Qt::WindowFlags>(widget->property(kSavedFlags).toInt());
    widget->setProperty(kSavedPlacement, QVariant());
    widget->setProperty(kSavedFlags, QVariant());
    widget->setProperty(kSavedMaximized, QVariant());
    widget->setWindowFlags(flags);
    widget->setGeometry(placement);
    if (maximized) widget->setWindowState(Qt::WindowMaximized);
  }
  // A change of the window's flags hides it: it comes back as it was.
  if (shown) widget->show();
  return true;
}

}  // namespace ui

namespace ui {

bool HasCaption(const Window& window) {
  const QWidget* widget = TopLevelOf(window);
  return widget != nullptr && !widget->windowFlags().testFlag(Qt::FramelessWindowHint);
}

Rect NearestScreenRect(const Window& window) {
  const QWidget* widget = TopLevelOf(window);
  if (widget == nullptr) return {};
  const QRect r = NearestScreen(*widget);
  return Rect::FromSize(r.x(), r.y(), r.width(), r.height());
}

}  // namespace ui
