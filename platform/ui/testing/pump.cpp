#include "platform/ui/testing/pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>

#include <chrono>

#include "platform/ui/app/ui_thread.h"
#include "platform/ui/testing/modal_script.h"

namespace ui::testing {

bool PumpUntil(const std::function<bool()>& done, int limit_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
  // Wakes the blocking wait when the limit runs out. A timer may fire a little before its time,
  // so it is armed again for what is left whenever it has fired: otherwise the next wait, with
  // no timer left and nothing else to come, would never return.
  QTimer guard;
  guard.setSingleShot(true);
  guard.setTimerType(Qt::PreciseTimer);
  // After a failed modal answer the test is over: nothing more is waited for.
  const auto test_over = [] {
    ModalScript* script = ModalScript::Installed();
    if (script == nullptr || !script->answer_failed()) return false;
    script->EndTestIfAnswerFailed();
    return true;
  };
  while (!done()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || test_over()) return done();
    ProcessPendingMessages();
    if (done()) break;
    if (test_over()) return done();
    if (!guard.isActive()) guard.start(static_cast<int>(left.count()));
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
