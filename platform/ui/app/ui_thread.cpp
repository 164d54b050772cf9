#include "platform/ui/app/ui_thread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <future>
#include <mutex>
#include <thread>

#include "platform/ui/app/native.h"
#include "platform/ui/app/timer_queue.h"
#include "platform/ui/app/ui_thread_state.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"

namespace ui {

namespace {

const QEvent::Type kTaskEvent = static_cast<QEvent::Type>(QEvent::User + 0x100);

// One piece of work on its way to the UI thread. Destroying it unrun (the application ended
// first) still releases a caller that waits for it.
class TaskEvent : public QEvent {
 public:
  TaskEvent(std::function<void()> task, std::shared_ptr<std::promise<bool>> done)
      : QEvent(kTaskEvent), task_(std::move(task)), done_(std::move(done)) {
    native::AddPendingWork(1);
  }
  ~TaskEvent() override {
    native::AddPendingWork(-1);
    if (done_ && !finished_) done_->set_value(false);
  }
  void Run() {
    finished_ = true;
    if (!done_) {
      task_();
      return;
    }
    try {
      task_();
      done_->set_value(true);
    } catch (...) {
      done_->set_exception(std::current_exception());
    }
  }

 private:
  std::function<void()> task_;
  std::shared_ptr<std::promise<bool>> done_;
  bool finished_ = false;
};

class Dispatcher : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() != kTaskEvent) return QObject::event(event);
    static_cast<TaskEvent*>(event)->Run();
    return true;
  }
};

std::mutex g_mutex;
Dispatcher* g_dispatcher = nullptr;  // guarded by g_mutex
int g_deliveries = 0;                // UI thread: the toolkit's deliveries under way
std::thread::id g_ui_thread;
std::atomic<int> g_pending{0};
// Counts the work handed over, so that a wait running it knows when more has come.
std::condition_variable g_handed;
std::uint64_t g_handedCount = 0;  // guarded by g_mutex
// Set by every hand-over, for a timed wait on the current clock that runs the work.
os::Event& HandedSignal() {
  static os::Event signal(os::EventReset::kAuto, false);
  return signal;
}

bool Enqueue(std::function<void()> task, std::shared_ptr<std::promise<bool>> done) {
  std::lock_guard lock(g_mutex);
  if (g_dispatcher == nullptr) return false;
  QCoreApplication::postEvent(g_dispatcher, new TaskEvent(std::move(task), std::move(done)));
  ++g_handedCount;
  g_handed.notify_all();
  HandedSignal().Set();
  return true;
}

}  // namespace

bool IsUiThread() {
  std::lock_guard lock(g_mutex);
  return g_dispatcher != nullptr && std::this_thread::get_id() == g_ui_thread;
}

bool PostToUiThread(std::function<void()> task) { return Enqueue(std::move(task), nullptr); }

bool IsDeliveringEvent() { return g_deliveries > 0; }

bool InvokeOnUiThread(const std::function<void()>& task) {
  if (IsUiThread()) {
    task();
    return true;
  }
  auto done = std::make_shared<std::promise<bool>>();
  auto result = done->get_future();
  if (!Enqueue(task, done)) return false;
  return result.get();
}

void RunHandedWork() {
  Dispatcher* dispatcher = nullptr;
  {
    std::lock_guard lock(g_mutex);
    dispatcher = g_dispatcher;
  }
  if (dispatcher != nullptr) QCoreApplication::sendPostedEvents(dispatcher, kTaskEvent);
}

void WaitRunningHandedWork(const std::function<bool()>& done) {
  std::unique_lock lock(g_mutex);
  while (!done()) {
    const std::uint64_t seen = g_handedCount;
    lock.unlock();
    RunHandedWork();
    lock.lock();
    g_handed.wait(lock, [&] { return g_handedCount != seen || done(); });
  }
}

void SleepRunningHandedWork(std::uint32_t milliseconds) {
  if (!IsUiThread()) {
    os::Sleep(milliseconds);
    return;
  }
  const std::uint64_t deadline = os::MonotonicMilliseconds() + milliseconds;
  for (;;) {
    RunHandedWork();
    const std::uint64_t now = os::MonotonicMilliseconds();
    if (now >= deadline) return;
    os::WaitForOne(HandedSignal(), static_cast<std::uint32_t>(deadline - now));
  }
}

void ProcessPendingMessages() {
  // Work may queue more work and timers may fire more timers' worth of messages; go on until
  // one round finds nothing, with a bound so that self-renewing work cannot hang the caller.
  constexpr int kMaxRounds = 1000;
  for (int round = 0; round < kMaxRounds; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const int fired = TimerQueue::Instance().FireDue();
    if (fired == 0 && g_pending.load() == 0) break;
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace native {

void AddPendingWork(int delta) { g_pending.fetch_add(delta); }

DeliveryScope::DeliveryScope() { ++g_deliveries; }
DeliveryScope::~DeliveryScope() { --g_deliveries; }
int DeliveryDepth() { return g_deliveries; }

void BindUiThread() {
  std::lock_guard lock(g_mutex);
  g_dispatcher = new Dispatcher;
  g_ui_thread = std::this_thread::get_id();
}

void UnbindUiThread() {
  Dispatcher* dispatcher = nullptr;
  {
    std::lock_guard lock(g_mutex);
    dispatcher = g_dispatcher;
    g_dispatcher = nullptr;
  }
  // Deleting the receiver deletes its queued events, which releases their waiting callers.
  delete dispatcher;
}

}  // namespace native

}  // namespace ui
