#pragma once

// The Qt side of a window, for the UI layer's own sources only (never included by a public
// header of the layer).

#include <QColor>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/window/color.h"
#include "platform/ui/window/window.h"

namespace ui {

// Turns the widget's own events into window messages: a close request becomes msg::kClose
// (the widget stays open unless the window lets it close), size and show changes become
// msg::kSize and msg::kShowWindow, and the widget's destruction by Qt is noticed.
class EventBridge : public QObject {
 public:
  explicit EventBridge(Window& window) : window_(window) {}
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Lets the next close events through (the window closes itself).
  bool allow_close = false;
  // Whether the window itself is enabled, whatever its parent's state: msg::kEnable tells of a
  // change of this, not of the parent's.
  bool own_enabled = true;

 private:
  Window& window_;
};

struct Window::Native {
  explicit Native(Window& owner) : owner(owner) {}

  struct CommandRoute {
    int first_id;
    int last_id;
    int code;
    std::function<void(int)> handler;
  };
  struct NotifyRoute {
    int first_id;
    int last_id;
    int code;
    std::function<intptr_t(NotifyHeader&)> handler;
  };
  struct MessageRoute {
    uint32_t message;
    std::function<intptr_t(uintptr_t, intptr_t)> handler;
  };

  Window& owner;
  WindowHandle handle = 0;
  int id = 0;
  std::string class_name;
  std::string text;  // the text of plain windows; controls keep theirs in their widget
  Window* parent = nullptr;
  std::vector<Window*> children;
  QPointer<QWidget> widget;
  // Where the widgets of child windows go; the widget itself unless a subclass has an inner
  // area (the page area of a sheet).
  QPointer<QWidget> client;
  std::unique_ptr<EventBridge> bridge;
  // The context of every callback from the widgets into the window's object: destroyed
  // first when the window goes, which cuts those callbacks off while the widgets themselves
  // wait for their deferred deletion.
  std::unique_ptr<QObject> callbacks;
  bool destroying = false;
  bool in_destructor = false;
  std::vector<CommandRoute> command_routes;
  std::vector<NotifyRoute> notify_routes;
  std::vector<MessageRoute> message_routes;
};

namespace native {

inline QRect ToQRect(const Rect& rect) { return QRect(rect.left, rect.top, rect.Width(), rect.Height()); }
inline QColor ToQColor(Color color) { return QColor(color.red, color.green, color.blue); }

// Makes `widget` the on-screen window of `window`, as a child of `parent` (or top-level when
// null): hands out the handle and registers the window. The window takes ownership of the
// widget. UI thread.
void Attach(Window& window, QWidget* widget, Window* parent, int id, std::string class_name);

// The context object for callbacks of the window's widgets (see Window::Native::callbacks).
// Connect widget signals with it as the receiver's context, or keep a QPointer to it and call
// back only while it lives.
QObject* CallbackContext(Window& window);

// A callback that runs `f` only while the window's callback context lives.
template <typename F>
auto Guarded(Window& window, F f) {
  QPointer<QObject> alive(CallbackContext(window));
  return [alive, f](auto&&... args) {
    if (alive) f(std::forward<decltype(args)>(args)...);
  };
}

// The widget of a window (null when it has none) and the widget its children go into.
QWidget* WidgetOf(const Window& window);

// The virtual-key code of a key (vk::, letters and digits as their ASCII capitals), 0 for keys
// the console never asks about.
uint32_t VirtualKeyOf(const QKeyEvent& event);
QWidget* ClientOf(const Window& window);
void SetClient(Window& window, QWidget* client);

// The window whose widget is `widget` or, failing that, the nearest ancestor's window.
Window* WindowOf(const QWidget* widget);

// Lets the window's widget close for real the next time it is asked to (modal runs ending).
void AllowClose(Window& window);

// The widget that a new dialog of `owner` belongs to: the owner's top-level widget, or, with no
// owner, the active modal or active window while it is shown (never one on its way out).
QWidget* OwnerWidgetFor(Window* owner);

}  // namespace native

}  // namespace ui
