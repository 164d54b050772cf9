/*
 * Joins a Qt widget to a markup document: MarkupControl owns the context and the document,
 * MarkupControlWidget turns Qt events into calls on them. A pointer press or move goes first to
 * BeforeMarkupPointer, then to the document, and to WindowProc if the document did not take it.
 * Since handlers run inside these calls, the widget tests alive_ again before it touches the
 * control. Changes come back through the document's invalidate callback, which asks the widget for
 * a repaint.
 */
#include "platform/ui/markup/markup_control.h"

#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

#include "platform/ui/markup/context.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/markup/element.h"
#include "platform/ui/window/mouse_messages.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {

// Fractions are cut off, so 10.7 falls in pixel 10.
Point PointOf(const QPointF& p) { return {static_cast<int>(p.x()), static_cast<int>(p.y())}; }

// Other buttons, such as back and forward, give no value and the handlers leave them out.
std::optional<markup::MouseButton> ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return markup::MouseButton::kLeft;
    case Qt::RightButton: return markup::MouseButton::kRight;
    case Qt::MiddleButton: return markup::MouseButton::kMiddle;
    default: return std::nullopt;
  }
}

// Return on the main keys and Enter on the keypad count as the same key.
std::optional<MarkupKey> KeyOf(int key) {
  switch (key) {
    case Qt::Key_Up: return MarkupKey::kUp;
    case Qt::Key_Down: return MarkupKey::kDown;
    case Qt::Key_Left: return MarkupKey::kLeft;
    case Qt::Key_Right: return MarkupKey::kRight;
    case Qt::Key_Return:
    case Qt::Key_Enter: return MarkupKey::kEnter;
    case Qt::Key_Space: return MarkupKey::kSpace;
    default: return std::nullopt;
  }
}

Qt::CursorShape ShapeOf(markup::Cursor cursor) {
  switch (cursor) {
    case markup::Cursor::kHand: return Qt::PointingHandCursor;
    case markup::Cursor::kIBeam: return Qt::IBeamCursor;
    case markup::Cursor::kWait: return Qt::WaitCursor;
    case markup::Cursor::kNo: return Qt::ForbiddenCursor;
    case markup::Cursor::kDefault:
    case markup::Cursor::kArrow: break;
  }
  return Qt::ArrowCursor;
}

}  // namespace

// The widget of a markup control. Every call into the document may run handlers that destroy
// the control: the guarded context tells whether it still lives afterwards.
class MarkupControlWidget : public QWidget {
 public:
  // The control's transparent flag may have been set before there was a widget, so it is taken
  // over here.
  MarkupControlWidget(QWidget* parent, MarkupControl& owner)
      : QWidget(parent), owner_(owner), alive_(native::CallbackContext(owner)) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    SetTransparent(owner.transparent());
  }

  void SetTransparent(bool transparent) {
    transparent_ = transparent;
    // An opaque widget promises Qt to paint all its pixels. That holds only while paintEvent fills
    // the background, so the attribute must change together with transparent_.
    setAttribute(Qt::WA_OpaquePaintEvent, !transparent);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!alive_) return;
    QPainter painter(this);
    if (!transparent_) painter.fillRect(rect(), palette().color(QPalette::Base));
    owner_.document().Paint(painter, Rect::FromSize(0, 0, width(), height()));
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // Only marks the layout as out of date; Current() lays out in the new size when the pointer
    // next needs it.
    if (alive_) owner_.document().InvalidateLayout();
  }
  void mousePressEvent(QMouseEvent* event) override {
    setFocus(Qt::MouseFocusReason);
    const auto button = ButtonOf(event->button());
    const Point p = PointOf(event->position());
    // The middle button is kept out because the choice below would report it as the right one.
    if (alive_ && button && *button != markup::MouseButton::kMiddle) {
      owner_.BeforeMarkupPointer(*button == markup::MouseButton::kLeft ? msg::kLButtonDown : msg::kRButtonDown, p);
    }
    // A second test of alive_, as BeforeMarkupPointer may have destroyed the control. It must
    // stand before Current(), which uses owner_.
    if (alive_ && button && !Current().MouseDown(p, *button)) {
      PassOn(*button == markup::MouseButton::kLeft ? msg::kLButtonDown : msg::kRButtonDown, *button, p);
    }
    UpdateCursor(event->position());
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    const auto button = ButtonOf(event->button());
    const Point p = PointOf(event->position());
    if (alive_ && button && !Current().MouseUp(p, *button)) {
      PassOn(*button == markup::MouseButton::kLeft ? msg::kLButtonUp : msg::kRButtonUp, *button, p);
    }
    UpdateCursor(event->position());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const Point p = PointOf(event->position());
    if (alive_) owner_.BeforeMarkupPointer(msg::kMouseMove, p);
    // WindowProc gets the position packed into one parameter by MakeParam, in widget coordinates.
    if (alive_ && !Current().MouseMove(p)) {
      owner_.WindowProc(msg::kMouseMove, 0, static_cast<intptr_t>(MakeParam(p.x, p.y)));
    }
    UpdateCursor(event->position());
  }
  void leaveEvent(QEvent* event) override {
    if (alive_) owner_.BeforeMarkupPointer(msg::kMouseLeave, Point{});
    // The document is told too, so that hover does not stay on after the pointer has gone.
    if (alive_) owner_.document().MouseLeave();
    QWidget::leaveEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    const auto key = KeyOf(event->key());
    if (alive_ && key && owner_.OnMarkupKey(*key)) {
      event->accept();
      return;
    }
    // A key that is not mapped or not used goes to QWidget, which ignores it and so lets the
    // parent have it.
    QWidget::keyPressEvent(event);
  }
  void wheelEvent(QWheelEvent* event) override {
    // The delta is Qt's angle in eighths of a degree, 120 for a usual wheel notch.
    if (alive_ && Current().MouseWheel(PointOf(event->position()), event->angleDelta().y())) {
      event->accept();
      return;
    }
    // An ignored wheel event moves on to the parent widget, so an outer scroll area can scroll
    // when nothing in the markup does.
    event->ignore();
  }
  bool event(QEvent* event) override {
    if (event->type() == QEvent::ToolTip && alive_) {
      auto* help = static_cast<QHelpEvent*>(event);
      const std::string tip = owner_.document().ToolTipAt(PointOf(help->pos()));
      if (tip.empty()) {
        // Moving from an element with a tip to one without must take the old tip away.
        QToolTip::hideText();
      } else {
        QToolTip::showText(help->globalPos(), QString::fromStdString(tip), this);
      }
      return true;
    }
    return QWidget::event(event);
  }

 private:
  // The document laid out as it is (or will be) painted, so that the pointer meets what the
  // user sees even before the first paint.
  markup::MarkupDocument& Current() {
    markup::MarkupDocument& document = owner_.document();
    document.Layout(Rect::FromSize(0, 0, width(), height()));
    return document;
  }

  // A pointer event the markup left alone goes on to the window's message handling; the
  // middle button has no message of its own.
  void PassOn(uint32_t message, markup::MouseButton button, Point p) {
    if (button == markup::MouseButton::kMiddle || !alive_) return;
    owner_.WindowProc(message, 0, static_cast<intptr_t>(MakeParam(p.x, p.y)));
  }

  void UpdateCursor(const QPointF& position) {
    // Runs last in the pointer handlers, after calls that may have ended the control.
    if (!alive_) return;
    setCursor(ShapeOf(owner_.document().CursorAt(PointOf(position))));
  }

  MarkupControl& owner_;
  // Becomes null when the control's callback context is destroyed; owner_ may be used only while
  // it is set.
  QPointer<QObject> alive_;
  bool transparent_ = false;
};

// The document is built on *context_, so context_ has to stay declared before document_; this also
// makes the document go first on destruction.
MarkupControl::MarkupControl()
    : context_(std::make_unique<markup::MarkupContext>()),
      document_(std::make_unique<markup::MarkupDocument>(*context_)) {
  // The callback holds a bare `this`, which is why the destructor takes it back. Without a widget
  // a change is merely kept in the document.
  document_->SetInvalidateCallback([this] {
    if (QWidget* widget = native::WidgetOf(*this)) widget->update();
  });
}

MarkupControl::~MarkupControl() {
  // The widget goes while the document it paints from still exists. The callback is cleared next,
  // so that the document's own destruction cannot call into the control.
  Destroy();
  document_->SetInvalidateCallback(nullptr);
}

QWidget* MarkupControl::CreateWidget(QWidget* parent, std::string_view, uint32_t) {
  return new MarkupControlWidget(parent, *this);
}

void MarkupControl::SetMarkupText(std::string_view markup) {
  document_->SetMarkup(markup);
  LayOutAndUpdate();
}

void MarkupControl::LayOutAndUpdate() {
  QWidget* widget = native::WidgetOf(*this);
  if (widget == nullptr) return;
  // Laid out at once, so that its elements have their places before the call returns, but
  // painted when the thread is free, never from inside the call: a change made while another
  // widget paints (or while a list's rows are being replaced) must not draw the window there.
  document_->Layout(Rect::FromSize(0, 0, widget->width(), widget->height()));
  widget->update();
}

const std::string& MarkupControl::GetMarkupText() const { return document_->markup(); }

markup::Element* MarkupControl::GetMarkupElement() const { return document_->root(); }

Size MarkupControl::MeasureContent(int width, int height) {
  // Limits above kInfinite, such as 2147483647, are brought down to it, so the layout sees a
  // single value for "no limit".
  return document_->Measure({std::min(width, markup::kInfinite), std::min(height, markup::kInfinite)});
}

void MarkupControl::Refresh() {
  document_->InvalidateLayout();
  LayOutAndUpdate();
}

bool MarkupControl::OnMarkupKey(MarkupKey) { return false; }
void MarkupControl::BeforeMarkupPointer(uint32_t, Point) {}

void MarkupControl::SetTransparent(bool transparent) {
  transparent_ = transparent;
  // The flag is kept in the control for a widget made later; the cast gives null when there is no
  // widget yet.
  if (auto* widget = dynamic_cast<MarkupControlWidget*>(native::WidgetOf(*this))) widget->SetTransparent(transparent);
}

markup::MarkupContext& MarkupControl::context() { return *context_; }

markup::MarkupDocument& MarkupControl::document() { return *document_; }

void MarkupControl::RemoveMarkupHandlers() { context_->RemoveHandlers(); }

}  // namespace ui
