#include "console/controller/wait_dialog_thread.h"

#include <memory>
#include <new>
#include <system_error>
#include <utility>

#include "console/services/log_manager.h"
#include "platform/ui/app/ui_thread.h"

WaitDialogThread::WaitDialogThread(int templateId, int textId, int pictureId,
                                   unsigned animationId, int cancelLabelId, int cancelButtonId,
                                   std::string title, std::string text, bool allowCancel,
                                   ui::Window* parent)
    : layout_{templateId, textId, pictureId, animationId, cancelLabelId, cancelButtonId},
      title_(std::move(title)),
      text_(std::move(text)),
      allowCancel_(allowCancel),
      parent_(parent) {}

WaitDialogThread::~WaitDialogThread() {
  Stop();
  // The runners' modal runs happen on the UI thread: a blocking join there would keep them
  // from ever ending.
  if (ui::IsUiThread()) {
    while (running_.load() > 0) {
      ui::ProcessPendingMessages();
      std::this_thread::yield();
    }
  }
  std::thread runner;
  {
    std::lock_guard<std::mutex> hold(lock_);
    runner = std::move(runner_);
  }
  if (runner.joinable()) runner.join();
}

int WaitDialogThread::Start() {
  std::lock_guard<std::mutex> hold(lock_);
  std::thread previous = std::move(runner_);
  const uint64_t generation = ++generation_;
  starting_ = true;
  stopPending_ = false;
  ++running_;
  try {
    runner_ = std::thread([this, generation, previous = std::move(previous)]() mutable {
      // A dialog still shown ends first; its own runner deletes it.
      {
        std::lock_guard<std::mutex> hold(lock_);
        if (dialog_ != nullptr) dialog_->End(kReplacedResult);
      }
      if (previous.joinable()) previous.join();
      const int code = Run(generation);
      {
        std::lock_guard<std::mutex> hold(lock_);
        endCodes_.push_back(code);
      }
      --running_;
    });
  } catch (const std::system_error& error) {
    GetLogManager().LogError(0, "WaitDialogThread::Start>>no runner thread: %s", error.what());
    starting_ = false;
    --running_;
    return kCannotCreate;
  }
  return 0;
}

int WaitDialogThread::Run(uint64_t generation) {
  std::unique_ptr<WaitDialog> dialog;
  try {
    dialog = std::make_unique<WaitDialog>(layout_, title_, text_, allowCancel_, parent_, &lock_);
  } catch (const std::bad_alloc&) {
    std::lock_guard<std::mutex> hold(lock_);
    if (generation == generation_) starting_ = false;
    return kCannotCreate;
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    dialog_ = dialog.get();
    if (generation != generation_) {
      // A later Start came before this dialog existed: it is replaced as it opens, and a
      // pending stop is left to the dialog of that later Start.
      dialog->End(kReplacedResult);
    } else {
      starting_ = false;
      if (std::exchange(stopPending_, false)) dialog->End(0);
    }
  }
  const int result = dialog->DoModal();
  {
    std::lock_guard<std::mutex> hold(lock_);
    dialog_ = nullptr;
    runResults_.push_back(result);
  }
  if (result == -1) {
    GetLogManager().LogError(0, "WaitDialogThread::Run>>the dialog cannot run: %s",
                             dialog->last_error().c_str());
    return kCannotRun;
  }
  return 0;
}

bool WaitDialogThread::Stop() {
  std::lock_guard<std::mutex> hold(lock_);
  bool stopped = false;
  if (dialog_ != nullptr) {
    dialog_->End(0);
    stopped = true;
  }
  // A runner started after the shown dialog's must not show its own for ever either.
  if (starting_) {
    stopPending_ = true;
    stopped = true;
  }
  return stopped;
}

ui::WindowHandle WaitDialogThread::GetDialogWindow() const {
  std::lock_guard<std::mutex> hold(lock_);
  return dialog_ != nullptr ? dialog_->handle() : 0;
}

std::vector<int> WaitDialogThread::GetRunResults() const {
  std::lock_guard<std::mutex> hold(lock_);
  return runResults_;
}

std::vector<int> WaitDialogThread::GetEndCodes() const {
  std::lock_guard<std::mutex> hold(lock_);
  return endCodes_;
}
