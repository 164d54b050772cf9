#include "platform/ui/app/application.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/app/display_check.h"
#include "platform/ui/app/loop_exception_catch.h"
#include "platform/ui/app/native.h"
#include "platform/ui/app/timer_queue.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/app/ui_thread_state.h"

namespace ui {

namespace {
Application* g_current = nullptr;
QTimer* g_timer_wakeup = nullptr;
std::function<void()>& IdleUpdater() {
  static std::function<void()> updater;
  return updater;
}
constexpr long kMaxIdleCallsPerSpell = 100;

// The toolkit's application, which counts its deliveries of events (IsDeliveringEvent) and
// hands what one lets out to the modal run whose loop it runs from (LoopExceptionCatch).
class Toolkit final : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    native::DeliveryScope delivering;
    try {
      return QApplication::notify(receiver, event);
    } catch (...) {
      if (!LoopExceptionCatch::Take(std::current_exception())) throw;
      return true;
    }
  }
};

// The signals that ask a program to end (kill, a closed terminal, Ctrl-C); one the program was
// started with ignored (as a shell's background job ignores Ctrl-C) stays ignored.
constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGINT};
int g_termination_pipe[2] = {-1, -1};

void WriteTerminationByte(int) {
  const int saved = errno;
  const char byte = 1;
  (void)!write(g_termination_pipe[1], &byte, 1);
  errno = saved;
}

// While it lives, a termination signal reaches the UI thread as a call of `on_signal`.
class TerminationSignals {
 public:
  explicit TerminationSignals(std::function<void()> on_signal) {
    if (pipe2(g_termination_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = std::make_unique<QSocketNotifier>(g_termination_pipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [on_signal = std::move(on_signal)] {
      char bytes[16];
      while (read(g_termination_pipe[0], bytes, sizeof bytes) > 0) {
      }
      on_signal();
    });
    for (const int number : kTerminationSignals) {
      struct sigaction previous {};
      if (sigaction(number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = WriteTerminationByte;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      sigaction(number, &action, nullptr);
      installed_.push_back(number);
    }
  }
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;
  ~TerminationSignals() {
    for (const int number : installed_) std::signal(number, SIG_DFL);
    notifier_.reset();
    for (int& fd : g_termination_pipe) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
  std::vector<int> installed_;
};
}  // namespace

struct Application::State {
  std::vector<std::string> arguments;
  // QApplication keeps references to argc and argv for its whole life.
  int argc = 0;
  std::vector<char*> argv;
  std::unique_ptr<QApplication> qt;
  QTimer timer_wakeup;
  int quit_code = 0;
  bool in_idle = false;
};

Application::Application(std::vector<std::string> arguments) : state_(std::make_unique<State>()) {
  if (g_current != nullptr) {
    std::fprintf(stderr, "ui::Application: a second application was constructed\n");
    std::abort();
  }
  state_->arguments = std::move(arguments);
  if (state_->arguments.empty()) state_->arguments.push_back("lumivane");
  for (auto& argument : state_->arguments) state_->argv.push_back(argument.data());
  state_->argv.push_back(nullptr);
  state_->argc = static_cast<int>(state_->arguments.size());
  // Programs quit through Quit, not because their last window closed.
  QApplication::setQuitOnLastWindowClosed(false);
  const std::string& path = state_->arguments.front();
  native::StartToolkitOrExit(path.substr(path.rfind('/') + 1),
                             [this] { state_->qt = std::make_unique<Toolkit>(state_->argc, state_->argv.data()); });
  g_current = this;
  native::BindUiThread();

  g_timer_wakeup = &state_->timer_wakeup;
  state_->timer_wakeup.setSingleShot(true);
  state_->timer_wakeup.setTimerType(Qt::PreciseTimer);
  QObject::connect(&state_->timer_wakeup, &QTimer::timeout, [] { TimerQueue::Instance().FireDue(); });
  QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                   [this] { RunIdle(); });
}

Application::~Application() {
  native::UnbindUiThread();
  TimerQueue::Instance().Clear();
  state_->timer_wakeup.stop();
  g_timer_wakeup = nullptr;
  state_->qt.reset();
  g_current = nullptr;
}

Application* Application::Current() { return g_current; }

bool Application::InitInstance() { return true; }

int Application::ExitInstance() { return state_->quit_code; }

bool Application::OnIdle(long count) {
  if (count == 0 && IdleUpdater()) IdleUpdater()();
  return false;
}

void Application::RunIdle() {
  if (state_->in_idle) return;
  native::DeliveryScope delivering;  // the dispatcher calls it from within its loop
  state_->in_idle = true;
  try {
    for (long count = 0; count < kMaxIdleCallsPerSpell && OnIdle(count); ++count) {
    }
  } catch (...) {
    state_->in_idle = false;
    if (!LoopExceptionCatch::Take(std::current_exception())) throw;
  }
  state_->in_idle = false;
}

int Application::Run() {
  // A request to end that comes during start-up (a dialog of InitInstance is waiting for an
  // answer) ends the loops running then, and the message loop is not entered. During the exit
  // the signals take their default action again, so that a second one ends the process.
  bool terminated = false;
  {
    const TerminationSignals termination([this, &terminated] {
      terminated = true;
      OnTerminationSignal();
    });
    if (InitInstance() && !terminated) state_->quit_code = QApplication::exec();
  }
  return ExitInstance();
}

void Application::OnTerminationSignal() { Quit(0); }

void Application::ProcessWndProcException(const std::exception& error, uint32_t message) {
  std::fprintf(stderr, "exception in the window procedure of message 0x%x: %s\n", message, error.what());
}

void Application::Quit(int exit_code) {
  PostToUiThread([this, exit_code] {
    state_->quit_code = exit_code;
    QCoreApplication::exit(exit_code);
  });
}

int Application::QuitCode() const { return state_->quit_code; }

const std::vector<std::string>& Application::Arguments() const { return state_->arguments; }

namespace native {

void SetIdleUpdater(std::function<void()> updater) { IdleUpdater() = std::move(updater); }

void ScheduleTimerWakeup(uint64_t milliseconds) {
  if (g_timer_wakeup == nullptr) return;
  const int ms = milliseconds > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(milliseconds);
  g_timer_wakeup->start(ms);
}

}  // namespace native

}  // namespace ui
