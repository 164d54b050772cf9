#pragma once

// Support for the markup tests: a document laid out into an area, lookups by name with the
// element's class, a parent window for markup controls, pointer input sent through the
// toolkit's event path, and where the tests' screenshots go.

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <memory>
#include <string>
#include <string_view>

#include "build_tree_paths.h"
#include "platform/ui/markup/context.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/native.h"
#include "platform/ui/window/window.h"

namespace ui::markup::test_support {

// A document of `markup` laid out into `area`.
struct LaidOut {
  explicit LaidOut(std::string_view markup, Rect area = Rect::FromSize(0, 0, 400, 300)) {
    testing::TestApplication();
    document.SetMarkup(markup);
    document.Layout(area);
  }
  // The element of that Name as T (null when there is none or it is no T).
  template <typename T = Element>
  T* Find(std::string_view name) const {
    return dynamic_cast<T*>(document.FindName(name));
  }
  Rect Box(std::string_view name) const {
    Element* e = document.FindName(name);
    return e != nullptr ? e->bounds() : Rect{-1, -1, -1, -1};
  }
  MarkupContext context;
  MarkupDocument document{context};
};

// A top-level window to put markup controls on.
class HostWindow : public Window {
 public:
  explicit HostWindow(Size size = {500, 400}) {
    testing::TestApplication();
    Create(nullptr, 0, "MarkupTestHost", "markup", Rect::FromSize(0, 0, size.width, size.height), style::kVisible);
  }
  ~HostWindow() override { Destroy(); }
};

// Pointer input at `p` in the window's client pixels.
inline void SendMouse(QWidget* widget, QEvent::Type type, Point p, Qt::MouseButton button = Qt::LeftButton) {
  const QPointF local(p.x, p.y);
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, local, widget->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : button,
                    buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

inline void Click(const Window& window, Point p) {
  QWidget* widget = native::WidgetOf(window);
  SendMouse(widget, QEvent::MouseMove, p);
  SendMouse(widget, QEvent::MouseButtonPress, p);
  SendMouse(widget, QEvent::MouseButtonRelease, p);
}

inline Point Centre(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Where the markup tests keep the screenshot `name`: build/screenshots/markup/<name>.png.
inline std::string ScreenshotPath(const std::string& name) { return ui::testing::ScreenshotPath("markup", name); }

}  // namespace ui::markup::test_support
