#include "platform/ui/controls/button_label.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include "platform/ui/controls/button_base.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {

// Watches the label's widget and the widgets inside it for a click.
class LabelClicks : public QObject {
 public:
  LabelClicks(QWidget& label, ButtonBase& button)
      : QObject(native::CallbackContext(button)), label_(&label), button_(&button) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (label_ == nullptr || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != label_ && !label_->isAncestorOf(widget)) return false;
    if (event->type() == QEvent::MouseButtonPress) {
      pressed_ = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    } else if (event->type() == QEvent::MouseButtonRelease && pressed_) {
      pressed_ = false;
      const QPoint at = label_->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      if (label_->rect().contains(at)) button_->Click();
    }
    return false;
  }

 private:
  QPointer<QWidget> label_;
  ButtonBase* button_;  // lives as long as this filter: the filter is its callback context's child
  bool pressed_ = false;
};

}  // namespace

void TieLabelToButton(Window& label, ButtonBase& button) {
  QWidget* widget = native::WidgetOf(label);
  if (widget == nullptr || native::WidgetOf(button) == nullptr) return;
  auto* clicks = new LabelClicks(*widget, button);
  // A click lands on the label's own widget or on a part inside it.
  widget->installEventFilter(clicks);
  for (QWidget* part : widget->findChildren<QWidget*>()) part->installEventFilter(clicks);
}

}  // namespace ui
