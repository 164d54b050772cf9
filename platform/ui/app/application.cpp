#include "platform/ui/app/application.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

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
  state_->qt = std::make_unique<QApplication>(state_->argc, state_->argv.data());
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
  state_->in_idle = true;
  for (long count = 0; count < kMaxIdleCallsPerSpell && OnIdle(count); ++count) {
  }
  state_->in_idle = false;
}

int Application::Run() {
  if (!InitInstance()) return ExitInstance();
  state_->quit_code = QApplication::exec();
  return ExitInstance();
}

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
