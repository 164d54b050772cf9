#include "platform/ui/testing/idle_events.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "platform/ui/app/ui_thread.h"
#include "platform/ui/window/native.h"

namespace ui::testing {
namespace {

class EventCounter : public QObject {
 public:
  explicit EventCounter(QWidget* top) : top_(top) {}
  int count() const { return count_; }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() == QEvent::Timer || top_ == nullptr) return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (widget != nullptr && (widget == top_ || top_->isAncestorOf(widget))) ++count_;
    return false;
  }

 private:
  QPointer<QWidget> top_;
  int count_ = 0;
};

}  // namespace

int EventsReachingOverPasses(const Window& window, int passes) {
  QWidget* widget = native::WidgetOf(window);
  if (widget == nullptr) return 0;
  EventCounter counter(widget->window());
  QApplication::instance()->installEventFilter(&counter);
  // A timer due at once lets each pass go as far as the loop's wait, which is where an idle
  // loop tells its windows that the thread has nothing more to do, and return from it.
  QTimer wake;
  wake.setSingleShot(true);
  wake.setInterval(0);
  for (int i = 0; i < passes; ++i) {
    ProcessPendingMessages();
    wake.start();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  QApplication::instance()->removeEventFilter(&counter);
  return counter.count();
}

}  // namespace ui::testing
