/*
 * Turns points in a window's client pixels into Qt mouse events and delivers them at once to the
 * widget found there. A press stores its target in pressed_target; dragging moves and the release
 * reuse it, so a gesture must run press, moves, release. One target serves all windows. Nothing is
 * sent when the window has no widget.
 */
#include "platform/ui/testing/mouse.h"

#include <QCoreApplication>
#include <QEvent>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "platform/ui/window/native.h"

namespace ui::testing {

namespace {

// A drag keeps going to the widget the press went to, as a grabbed pointer does.
QPointer<QWidget> pressed_target;

Qt::MouseButton QtButton(MouseButton button) { return button == MouseButton::kLeft ? Qt::LeftButton : Qt::RightButton; }

// childAt gives null over bare window area, so the window's own widget takes the event there.
QWidget* TargetAt(Window& window, Point p) {
  QWidget* widget = native::WidgetOf(window);
  if (widget == nullptr) return nullptr;
  QWidget* child = widget->childAt(p.x, p.y);
  return child != nullptr ? child : widget;
}

void Send(QWidget* target, QEvent::Type type, const QPoint& local, Qt::MouseButton button, Qt::MouseButtons held) {
  if (target == nullptr) return;
  const QPointF global = target->mapToGlobal(QPointF(local));
  QMouseEvent event(type, QPointF(local), global, button, held, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// For a child at (10, 20) in the window, the point (15, 50) becomes (5, 30). In a drag the result
// may lie outside the target.
QPoint LocalTo(QWidget* target, Window& window, Point p) {
  QWidget* widget = native::WidgetOf(window);
  return target == widget ? QPoint(p.x, p.y) : target->mapFrom(widget, QPoint(p.x, p.y));
}

}  // namespace

void MouseDown(Window& window, Point p, MouseButton button) {
  QWidget* target = TargetAt(window, p);
  if (target == nullptr) return;
  pressed_target = target;
  Send(target, QEvent::MouseButtonPress, LocalTo(target, window, p), QtButton(button), QtButton(button));
}

void MouseMove(Window& window, Point p, bool dragging) {
  // The QPointer turns null when the pressed widget is destroyed; the move then goes to whatever
  // lies under the point.
  QWidget* target = dragging && pressed_target ? pressed_target.data() : TargetAt(window, p);
  if (target == nullptr || native::WidgetOf(window) == nullptr) return;
  Send(target, QEvent::MouseMove, LocalTo(target, window, p), Qt::NoButton, dragging ? Qt::LeftButton : Qt::NoButton);
}

void MouseUp(Window& window, Point p, MouseButton button) {
  QWidget* target = pressed_target ? pressed_target.data() : TargetAt(window, p);
  // Cleared before the early return, so even a release that is not sent leaves no target behind
  // for the next gesture.
  pressed_target = nullptr;
  if (target == nullptr || native::WidgetOf(window) == nullptr) return;
  Send(target, QEvent::MouseButtonRelease, LocalTo(target, window, p), QtButton(button), Qt::NoButton);
}

void MouseLeave(Window& window) {
  QWidget* widget = native::WidgetOf(window);
  if (widget == nullptr) return;
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(widget, &leave);
}

void Click(Window& window, Point p, MouseButton button) {
  MouseDown(window, p, button);
  MouseUp(window, p, button);
}

}  // namespace ui::testing
