/*
 * Shows a large content through a smaller viewport by moving the viewport's child widgets. The
 * stored position is the one truth: a bar's change, the wheel (passed on to a bar) and a caller's
 * request all end in ScrollToPosition, which limits the position, shifts the content and sets the
 * bars to match. Layout decides which bars show, sets their ranges and then applies the position
 * again; it runs on creation, on a new size and on new scroll sizes.
 */
#include "platform/ui/window/scroll_view.h"

#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

#include "platform/ui/window/native.h"

namespace ui {

namespace {

// The area that shows the content; the wheel over it scrolls the view.
class Viewport : public QWidget {
 public:
  Viewport(QWidget* parent, QScrollBar* vertical, QScrollBar* horizontal)
      : QWidget(parent), vertical_(vertical), horizontal_(horizontal) {}

 protected:
  void wheelEvent(QWheelEvent* event) override {
    // A wheel turned up or down moves the horizontal bar when the vertical one is hidden, so
    // content that is only too wide still scrolls.
    QScrollBar* bar = event->angleDelta().y() == 0 || !vertical_->isVisible() ? horizontal_.data() : vertical_.data();
    if (bar != nullptr && bar->isVisible()) {
      // The bar turns the event into a new value, and its valueChanged signal then scrolls the
      // view.
      QApplication::sendEvent(bar, event);
      return;
    }
    QWidget::wheelEvent(event);
  }

 private:
  QPointer<QScrollBar> vertical_;
  QPointer<QScrollBar> horizontal_;
};

}  // namespace

// Exists from construction, so sizes can be set before the window is created. The widgets belong
// to the frame, and the QPointers turn null when it deletes them.
struct ScrollView::Parts {
  QPointer<QWidget> viewport;
  QPointer<QScrollBar> horizontal;
  QPointer<QScrollBar> vertical;
  Size total;
  Size page;
  Size line;
  Point position;
};

ScrollView::ScrollView() : parts_(std::make_unique<Parts>()) {}

// Destroys the window while `parts_` and this class's overrides still exist; by the time the base
// destructor runs, both are gone.
ScrollView::~ScrollView() { Destroy(); }

intptr_t ScrollView::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  // The parts exist before the view's own creation handlers place children in it.
  if (message == msg::kCreate && !parts_->viewport) {
    QWidget* frame = native::WidgetOf(*this);
    parts_->horizontal = new QScrollBar(Qt::Horizontal, frame);
    parts_->vertical = new QScrollBar(Qt::Vertical, frame);
    parts_->viewport = new Viewport(frame, parts_->vertical, parts_->horizontal);
    parts_->viewport->lower();
    native::SetClient(*this, parts_->viewport);
    // Takes both values whichever bar moved, since the position is set as a whole.
    auto follow = [this](int) { ScrollToPosition({parts_->horizontal->value(), parts_->vertical->value()}); };
    QObject::connect(parts_->horizontal, &QScrollBar::valueChanged, native::CallbackContext(*this), follow);
    QObject::connect(parts_->vertical, &QScrollBar::valueChanged, native::CallbackContext(*this), follow);
    Layout();
  }
  return Window::WindowProc(message, wparam, lparam);
}

void ScrollView::SetScrollSizes(Size total, Size page, Size line) {
  Parts& p = *parts_;
  p.total = {std::max(0, total.width), std::max(0, total.height)};
  p.page = {page.width > 0 ? page.width : std::max(1, p.total.width / 10), page.height > 0 ? page.height : std::max(1, p.total.height / 10)};
  p.line = {line.width > 0 ? line.width : std::max(1, p.page.width / 10), line.height > 0 ? line.height : std::max(1, p.page.height / 10)};
  // Does nothing before the window exists; the layout on creation then uses the stored sizes.
  Layout();
}

Size ScrollView::GetTotalSize() const { return parts_->total; }
Point ScrollView::GetScrollPosition() const { return parts_->position; }

Size ScrollView::GetViewSize() const {
  const QWidget* viewport = parts_->viewport;
  return viewport == nullptr ? Size{} : Size{viewport->width(), viewport->height()};
}

void ScrollView::ScrollToPosition(Point position) {
  Parts& p = *parts_;
  if (!p.viewport) return;
  const Size view = GetViewSize();
  // With a content 1000 high and a view of 300, y stops at 700: 900 becomes 700 and -5 becomes 0.
  // Content smaller than the view stays at 0.
  const Point target{std::clamp(position.x, 0, std::max(0, p.total.width - view.width)),
                     std::clamp(position.y, 0, std::max(0, p.total.height - view.height))};
  const Point old = p.position;
  p.position = target;
  // Moves the child widgets along with the picture: going from y 0 to 300 shifts them by -300,
  // which is up.
  if (target != old) p.viewport->scroll(old.x - target.x, old.y - target.y);
  // Without the blockers, setting the horizontal bar would call back here with the vertical bar's
  // old value and undo the vertical move.
  const QSignalBlocker quiet_h(p.horizontal);
  const QSignalBlocker quiet_v(p.vertical);
  p.horizontal->setValue(target.x);
  p.vertical->setValue(target.y);
}

void ScrollView::OnSize(int, int) { Layout(); }

void ScrollView::Layout() {
  Parts& p = *parts_;
  QWidget* frame = native::WidgetOf(*this);
  if (frame == nullptr || !p.viewport) return;
  const int bar = frame->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, frame);
  const int width = frame->width();
  const int height = frame->height();
  // Each bar shows when the content does not fit beside the other one.
  bool vertical = p.total.height > height;
  const bool horizontal = p.total.width > width - (vertical ? bar : 0);
  // Looked at again because the horizontal bar takes height. In a frame of 300 by 200 with bars of
  // 16, content of 310 by 190 needs the horizontal bar, and 190 no longer fits in the remaining
  // 184, so both show. No third look is needed: a vertical bar added here only narrows a view that
  // was already too narrow.
  vertical = p.total.height > height - (horizontal ? bar : 0);
  const int view_width = std::max(0, width - (vertical ? bar : 0));
  const int view_height = std::max(0, height - (horizontal ? bar : 0));
  p.viewport->setGeometry(0, 0, view_width, view_height);
  p.vertical->setGeometry(view_width, 0, bar, view_height);
  p.horizontal->setGeometry(0, view_height, view_width, bar);
  p.vertical->setVisible(vertical);
  p.horizontal->setVisible(horizontal);
  {
    // A smaller range can change a bar's value, and its signal would scroll the view while the
    // other bar is not yet set up.
    const QSignalBlocker quiet_h(p.horizontal);
    const QSignalBlocker quiet_v(p.vertical);
    p.horizontal->setRange(0, std::max(0, p.total.width - view_width));
    p.horizontal->setPageStep(std::max(1, p.page.width));
    p.horizontal->setSingleStep(std::max(1, p.line.width));
    p.vertical->setRange(0, std::max(0, p.total.height - view_height));
    p.vertical->setPageStep(std::max(1, p.page.height));
    p.vertical->setSingleStep(std::max(1, p.line.height));
  }
  ScrollToPosition(p.position);  // a larger view may leave the old position out of range
}

}  // namespace ui
