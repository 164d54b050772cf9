#include "platform/ui/testing/pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <chrono>

#include "platform/ui/app/ui_thread.h"

namespace ui::testing {

bool PumpUntil(const std::function<bool()>& done, int limit_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  // Wakes the blocking wait when the guard runs out.
  QTimer guard;
  guard.setSingleShot(true);
  guard.start(limit_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    ProcessPendingMessages();
    if (done()) break;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

}  // namespace ui::testing

namespace ui::testing {

void DoneFlag::Set() {
  set_ = true;
  PostToUiThread([] {});
}

bool PumpUntil(const DoneFlag& flag, int limit_ms) {
  return PumpUntil([&flag] { return flag.IsSet(); }, limit_ms);
}

}  // namespace ui::testing
