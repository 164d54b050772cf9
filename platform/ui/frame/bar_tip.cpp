/*
 * Shows the markup a tool button's action carries as a tip window near the pointer. The event
 * filter turns the toolkit's tip request into ShowFor, which parses the markup, measures it, fits
 * the result to the screen and shows it. The watched buttons share one document and one window,
 * made at the first tip, so each new tip replaces the last.
 */
#include "platform/ui/frame/bar_tip.h"

#include <QAction>

#include <algorithm>
#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

#include "platform/ui/markup/context.h"
#include "platform/ui/markup/document.h"
#include "platform/ui/markup/types.h"

namespace ui::native {
namespace {

// The tip's pixels below and right of the pointer, as the toolkit's own tips keep them.
constexpr int kPointerOffset = 16;

// Paints the document over its whole area.
class MarkupTipWindow : public QWidget {
 public:
  MarkupTipWindow(QWidget* owner, markup::MarkupDocument& document)
      : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint), document_(document) {
    setObjectName(QStringLiteral("bar_markup_tip"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().toolTipBase());
    document_.Paint(painter, Rect::FromSize(0, 0, width(), height()));
  }

 private:
  markup::MarkupDocument& document_;
};

}  // namespace

BarTips::BarTips(QWidget& bar)
    : QObject(&bar), context_(std::make_unique<markup::MarkupContext>()),
      document_(std::make_unique<markup::MarkupDocument>(*context_)) {
  bar.installEventFilter(this);
  document_->SetInvalidateCallback([this] {
    if (window_) window_->update();
  });
}

// The window is a child of the button's top-level window, not of this object, and paints through a
// reference to document_, so it has to go before the members do. If its owner has deleted it
// already, the QPointer is null and the delete does nothing.
BarTips::~BarTips() { delete window_.data(); }

void BarTips::Watch(QWidget& button) {
  button.removeEventFilter(this);
  button.installEventFilter(this);
}

QWidget* BarTips::shown() const { return window_ && window_->isVisible() ? window_.data() : nullptr; }

void BarTips::Hide() {
  if (window_) window_->hide();
}

bool BarTips::ShowFor(QWidget& button, const QPoint& global) {
  const auto* tool = qobject_cast<QToolButton*>(&button);
  const QAction* action = tool == nullptr ? nullptr : tool->defaultAction();
  const QString tip = action == nullptr ? QString() : action->property(kMarkupTipProperty).toString();
  // A failed request also hides an earlier button's tip, because the shared document may no longer
  // hold its markup.
  if (tip.isEmpty() || !document_->SetMarkup(tip.toStdString())) {
    Hide();
    return false;
  }
  const Size size = document_->Measure({markup::kInfinite, markup::kInfinite});
  if (!window_) window_ = new MarkupTipWindow(button.window(), *document_);
  // Within the screen whatever the markup asks, and moved in from its right and bottom edges.
  const QRect screen = button.screen() != nullptr ? button.screen()->availableGeometry() : QRect(0, 0, 4096, 4096);
  // The inner max keeps the upper bound at 1 or more, since std::clamp needs it no lower than the
  // lower bound.
  const QSize shown(std::clamp(size.width, 1, std::max(1, screen.width())), std::clamp(size.height, 1, std::max(1, screen.height())));
  QPoint at = global + QPoint(0, kPointerOffset);
  // right() is the last column inside, hence the + 1: on a screen from 0 to 1919, a tip 300 wide
  // asked for at 1800 moves to 1620. The outer max comes last, so the left edge wins.
  at.setX(std::max(screen.left(), std::min(at.x(), screen.right() + 1 - shown.width())));
  at.setY(std::max(screen.top(), std::min(at.y(), screen.bottom() + 1 - shown.height())));
  window_->resize(shown);
  window_->move(at);
  document_->InvalidateLayout();
  window_->show();
  window_->update();
  return true;
}

bool BarTips::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr) return false;
  switch (event->type()) {
    case QEvent::ToolTip: {
      const auto* tool = qobject_cast<QToolButton*>(widget);
      if (tool == nullptr || tool->defaultAction() == nullptr ||
          tool->defaultAction()->property(kMarkupTipProperty).toString().isEmpty()) {
        return false;
      }
      // A tip that holds no markup is left to the toolkit, which shows the button's caption.
      return ShowFor(*widget, static_cast<QHelpEvent*>(event)->globalPos());
    }
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
    case QEvent::EnabledChange:
      Hide();
      // False lets the button still handle the press or leave that hid its tip.
      return false;
    default: return false;
  }
}

}  // namespace ui::native
