#include "platform/ui/window/key_hook.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include "platform/ui/window/native.h"
#include "platform/ui/window/window.h"

namespace ui {

namespace {

constexpr const char* kHookName = "lumivane.key_hook";

// Watches the application's key presses for the ones aimed inside one window.
class KeyHook : public QObject {
 public:
  KeyHook(QObject* owner, QWidget* watched, std::function<bool(const KeyPress&)> hook)
      : QObject(owner), watched_(watched), hook_(std::move(hook)) {
    setObjectName(kHookName);
    qApp->installEventFilter(this);
  }

  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !receiver->isWidgetType() || watched_ == nullptr) return false;
    auto* widget = static_cast<QWidget*>(receiver);
    QWidget* top = watched_->window();
    if (!watched_->isVisible() || (widget != top && !top->isAncestorOf(widget))) return false;
    // A press the focus widget ignored travels on to its parents: it is one press.
    if (event == last_event_ && last_receiver_ != nullptr && widget->isAncestorOf(last_receiver_)) return false;
    last_event_ = event;
    last_receiver_ = widget;
    const Window* target = native::WindowOf(widget);
    const KeyPress press{target != nullptr ? target->handle() : 0,
                         native::VirtualKeyOf(*static_cast<QKeyEvent*>(event))};
    return hook_(press);
  }

 private:
  QPointer<QWidget> watched_;
  const QEvent* last_event_ = nullptr;
  QPointer<QWidget> last_receiver_;
  std::function<bool(const KeyPress&)> hook_;
};

}  // namespace

void SetKeyHook(Window& window, std::function<bool(const KeyPress&)> hook) {
  QWidget* widget = native::WidgetOf(window);
  if (widget == nullptr) return;
  QObject* context = native::CallbackContext(window);
  delete context->findChild<KeyHook*>(kHookName, Qt::FindDirectChildrenOnly);
  if (hook) new KeyHook(context, widget, std::move(hook));
}

}  // namespace ui
