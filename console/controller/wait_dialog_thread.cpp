#include "console/controller/wait_dialog_thread.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "console/services/log_manager.h"
#include "platform/ui/app/ui_thread.h"

struct WaitDialogThread::State {
  State(WaitDialog::Layout layout, std::string title, std::string text, bool allowCancel,
        ui::Window* parent)
      : layout(layout),
        title(std::move(title)),
        text(std::move(text)),
        allowCancel(allowCancel),
        parent(parent) {}

  WaitDialog::Layout layout;
  std::string title;
  std::string text;
  bool allowCancel;
  ui::Window* parent;
  mutable std::mutex lock;  // guards the members below and the dialog's copied-in text
  // The dialog a Stop ends: the latest Start's, once made. A dialog that a later Start has
  // replaced is no longer here, so that a Stop cannot overwrite its result.
  WaitDialog* dialog = nullptr;
  bool starting = false;     // the latest Start's runner is about to make its dialog
  bool stopPending = false;  // Stop came before that dialog existed
  bool inModalRun = false;   // a dialog's modal run is on the UI thread's stack
  uint64_t generation = 0;   // counts the Starts; only the latest one's runner is `starting`
  std::thread runner;
  std::atomic<int> running{0};  // runners not yet over
  std::vector<int> runResults;
  std::vector<int> endCodes;

  // Makes and runs the dialog of the Start that counted `started`; the runner's end code.
  int Run(uint64_t started);
};

WaitDialogThread::WaitDialogThread(int templateId, int textId, int pictureId,
                                   unsigned animationId, int cancelLabelId, int cancelButtonId,
                                   std::string title, std::string text, bool allowCancel,
                                   ui::Window* parent)
    : state_(std::make_shared<State>(
          WaitDialog::Layout{templateId, textId, pictureId, animationId, cancelLabelId,
                             cancelButtonId},
          std::move(title), std::move(text), allowCancel, parent)) {}

WaitDialogThread::~WaitDialogThread() {
  Stop();
  std::thread runner;
  bool insideTheRun = false;
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    runner = std::move(state_->runner);
    insideTheRun = state_->inModalRun;
  }
  if (ui::IsUiThread()) {
    if (insideTheRun) {
      // The run below this call on the UI thread's stack ends only once this call returns.
      GetLogManager().LogInfo("%s", "WaitDialogThread::~WaitDialogThread>>destroyed inside its "
                                    "dialog's run: the runner ends once the run is over");
      if (runner.joinable()) runner.detach();
      return;
    }
    // The runners' modal runs happen on the UI thread: a blocking join here would keep them
    // from ever ending.
    while (state_->running.load() > 0) {
      ui::ProcessPendingMessages();
      std::this_thread::yield();
    }
  }
  if (runner.joinable()) runner.join();
}

int WaitDialogThread::Start() {
  State& state = *state_;
  std::lock_guard<std::mutex> hold(state.lock);
  std::thread previous = std::move(state.runner);
  const uint64_t started = ++state.generation;
  state.starting = true;
  state.stopPending = false;
  ++state.running;
  try {
    state.runner = std::thread([shared = state_, started, previous = std::move(previous)]() mutable {
      // The replaced dialog's run ends before this one's begins.
      if (previous.joinable()) previous.join();
      const int code = shared->Run(started);
      {
        std::lock_guard<std::mutex> hold(shared->lock);
        shared->endCodes.push_back(code);
      }
      --shared->running;
    });
  } catch (const std::system_error& error) {
    GetLogManager().LogError(0, "WaitDialogThread::Start>>no runner thread: %s", error.what());
    state.starting = false;
    --state.running;
    return kCannotCreate;
  }
  // The shown dialog is replaced here, before Start returns, and not later on the new runner: a
  // Stop that follows this Start is meant for the new dialog and must not find the old one still
  // waiting to be replaced. Its own runner deletes it.
  if (state.dialog != nullptr) {
    state.dialog->End(kReplacedResult);
    state.dialog = nullptr;
  }
  return 0;
}

int WaitDialogThread::State::Run(uint64_t started) {
  std::unique_ptr<WaitDialog> made;
  try {
    made = std::make_unique<WaitDialog>(layout, title, text, allowCancel, parent, &lock);
  } catch (const std::bad_alloc&) {
    std::lock_guard<std::mutex> hold(lock);
    if (started == generation) starting = false;
    return kCannotCreate;
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    if (started != generation) {
      // A later Start came before this dialog existed: it is replaced as it opens, and a
      // pending stop is left to the dialog of that later Start.
      made->End(kReplacedResult);
    } else {
      dialog = made.get();
      starting = false;
      if (std::exchange(stopPending, false)) made->End(0);
    }
  }
  int result = -1;
  ui::InvokeOnUiThread([&] {
    {
      std::lock_guard<std::mutex> hold(lock);
      inModalRun = true;
    }
    result = made->DoModal();
    std::lock_guard<std::mutex> hold(lock);
    inModalRun = false;
  });
  {
    std::lock_guard<std::mutex> hold(lock);
    dialog = nullptr;
    runResults.push_back(result);
  }
  if (result == -1) {
    GetLogManager().LogError(0, "WaitDialogThread::Run>>the dialog cannot run: %s",
                             made->last_error().c_str());
    return kCannotRun;
  }
  return 0;
}

bool WaitDialogThread::Stop() {
  std::lock_guard<std::mutex> hold(state_->lock);
  bool stopped = false;
  if (state_->dialog != nullptr) {
    state_->dialog->End(0);
    stopped = true;
  }
  // A runner started after the shown dialog's must not show its own for ever either.
  if (state_->starting) {
    state_->stopPending = true;
    stopped = true;
  }
  return stopped;
}

ui::WindowHandle WaitDialogThread::GetDialogWindow() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->dialog != nullptr ? state_->dialog->handle() : 0;
}

std::vector<int> WaitDialogThread::GetRunResults() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->runResults;
}

std::vector<int> WaitDialogThread::GetEndCodes() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->endCodes;
}
