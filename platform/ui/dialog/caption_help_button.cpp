/*
 * Adds a question-mark button to a dialog's top right corner and turns its clicks into
 * msg::kCommand. The button itself is the only record that a dialog has one: it is looked up by
 * object name among the widget's children. An event filter owned by the button keeps it in place.
 */
#include "platform/ui/dialog/caption_help_button.h"

#include <QEvent>
#include <QToolButton>
#include <QWidget>

#include "platform/ui/dialog/dialog.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/native.h"

namespace ui {

namespace {

constexpr int kButtonSize = 22;
constexpr int kMargin = 4;
constexpr const char* kButtonName = "lumivane.caption_help";

// Searching direct children only keeps the button of a dialog nested inside this one from being
// taken for its own.
QToolButton* ButtonOf(const Dialog& dialog) {
  QWidget* widget = native::WidgetOf(dialog);
  return widget == nullptr ? nullptr : widget->findChild<QToolButton*>(kButtonName, Qt::FindDirectChildrenOnly);
}

// In a dialog 400 pixels wide the button's left edge is at 400 - 22 - 4 = 374 and its top at 4.
void PlaceAtTopRight(QToolButton& button) {
  const QWidget* dialog = button.parentWidget();
  button.setGeometry(dialog->width() - kButtonSize - kMargin, kMargin, kButtonSize, kButtonSize);
  button.raise();
}

// Keeps the button in its corner when the dialog changes size, and above controls added later.
class CornerKeeper : public QObject {
 public:
  // With the button as parent, the filter is deleted along with it, so the reference it holds does
  // not outlive the button.
  explicit CornerKeeper(QToolButton& button) : QObject(&button), button_(button) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::ChildAdded) {
      PlaceAtTopRight(button_);
    }
    // The filter only watches; returning true would keep the event from the dialog.
    return false;
  }

 private:
  QToolButton& button_;
};

}  // namespace

bool AttachCaptionHelpButton(Dialog& dialog, int command_id) {
  QWidget* widget = native::WidgetOf(dialog);
  if (widget == nullptr || ButtonOf(dialog) != nullptr) return false;
  auto* button = new QToolButton(widget);
  button->setObjectName(kButtonName);
  button->setText("?");
  button->setToolTip("Help");
  // Without a focus policy a click leaves the focus on the control the user was working in.
  button->setFocusPolicy(Qt::NoFocus);
  const WindowHandle target = dialog.handle();
  // QToolButton clicks only on a release over itself: a press dragged off sends nothing.
  QObject::connect(button, &QToolButton::clicked, native::CallbackContext(dialog), [target, command_id] {
    Window::Send(target, msg::kCommand, MakeParam(command_id, 0), 0);
  });
  widget->installEventFilter(new CornerKeeper(*button));
  PlaceAtTopRight(*button);
  button->show();
  return true;
}

Rect CaptionHelpButtonRect(const Dialog& dialog) {
  const QToolButton* button = ButtonOf(dialog);
  if (button == nullptr) return {};
  const QRect r = button->geometry();
  return Rect::FromSize(r.x(), r.y(), r.width(), r.height());
}

}  // namespace ui
