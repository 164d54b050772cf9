#pragma once

// A parent window for report control tests that records every report notification, and the
// user's mouse and keys as the toolkit delivers them.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeView>

#include <functional>
#include <vector>

#include "platform/ui/report/report_control.h"
#include "platform/ui/testing/test_application.h"
#include "platform/ui/window/native.h"
#include "platform/ui/window/window.h"

namespace ui::report_test {

class RecordingParent : public Window {
 public:
  RecordingParent() {
    testing::TestApplication();
    Create(nullptr, 0, "ReportTestParent", "parent", Rect::FromSize(0, 0, 640, 480), style::kVisible);
  }
  ~RecordingParent() override { Destroy(); }

  std::vector<NotifyReport> notices;
  std::function<intptr_t(const NotifyReport&)> answer;

  std::vector<NotifyReport> NoticesWithCode(int code) const {
    std::vector<NotifyReport> out;
    for (const NotifyReport& n : notices) {
      if (n.header.code == code) out.push_back(n);
    }
    return out;
  }

 protected:
  bool OnNotify(NotifyHeader& header, intptr_t& result) override {
    const auto& notice = *reinterpret_cast<NotifyReport*>(&header);
    notices.push_back(notice);
    if (answer) result = answer(notice);
    return true;
  }
};

inline QTreeView* ViewOf(ReportControl& report) { return native::WidgetOf(report)->findChild<QTreeView*>(); }

// A press (and, for a click, the release) of `button` at a point of the control's client area,
// delivered to the widget under it.
inline void MouseAt(ReportControl& report, Point point, Qt::MouseButton button, bool double_click = false) {
  QWidget* container = native::WidgetOf(report);
  QWidget* target = container->childAt(point.x, point.y);
  if (target == nullptr) target = container;
  const QPointF local = target->mapFrom(container, QPoint(point.x, point.y));
  const QPointF global = target->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &release);
  if (double_click) {
    QMouseEvent twice(QEvent::MouseButtonDblClick, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(target, &twice);
    QApplication::sendEvent(target, &release);
  }
}

inline void KeyOn(ReportControl& report, int qt_key) {
  QKeyEvent press(QEvent::KeyPress, qt_key, Qt::NoModifier);
  QApplication::sendEvent(ViewOf(report), &press);
}

inline Point CenterOf(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace ui::report_test
