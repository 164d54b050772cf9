#include "console/controller/wait_dialogs/window_thread_exchange_wait.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "console/controller/wait_dialogs/generic_wait_dlg.h"
#include "console/services/localization/localization_manager.h"
#include "control_client/facade/facade.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/app/ui_thread.h"

namespace {

// What the call's worker hands back; shared, so that neither side outlives what it uses.
struct CallState {
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;  // guarded by lock
  int result = LumivaneFacade::kResponseFailed;
  std::exception_ptr error;

  bool IsDone() {
    std::lock_guard<std::mutex> hold(lock);
    return done;
  }
  // Waits up to `milliseconds` for the call's end; whether it has ended.
  bool AwaitEnd(std::uint32_t milliseconds) {
    std::unique_lock<std::mutex> hold(lock);
    return ended.wait_for(hold, std::chrono::milliseconds(milliseconds), [&] { return done; });
  }
};

// The dialog's own worker waits for the call's end, and the dialog then closes.
void ShowUntilDone(const HostID& server, const std::shared_ptr<CallState>& state) {
  GenericWaitDlg dialog(GetLocalizationManager().FormatText("IDS_MSG_WAITING_FOR_SERVER", server.GetValueText()),
                        nullptr);
  dialog.SetEndsByItself(true);
  dialog.AddDelegate(
      [state] {
        std::unique_lock<std::mutex> hold(state->lock);
        state->ended.wait(hold, [&] { return state->done; });
      },
      "");
  dialog.DoModal();
  // A run ended from outside (the application quitting) still leaves the call to end.
  std::unique_lock<std::mutex> hold(state->lock);
  state->ended.wait(hold, [&] { return state->done; });
}

}  // namespace

int WindowThreadExchangeWait::Wait(const HostID& server, const std::function<int()>& call) {
  if (!ui::IsUiThread()) return call();
  auto state = std::make_shared<CallState>();
  std::thread worker;
  try {
    worker = std::thread([state, &call] {
      int result = LumivaneFacade::kResponseFailed;
      std::exception_ptr error;
      try {
        result = call();
      } catch (...) {
        error = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> hold(state->lock);
        state->result = result;
        state->error = error;
        state->done = true;
      }
      state->ended.notify_all();
      ui::PostToUiThread([] {});  // wakes the UI thread's wait
    });
  } catch (const std::system_error&) {
    return call();  // no thread to be had: the call waits here, as without a wait installed
  }
  // Until the dialog shows the thread only waits, as a call made on it would: the call hands it
  // nothing, and work others hand it (a modal run announced, a message) waits for its own loop
  // rather than running inside whatever made the call (a page filling its controls).
  if (!state->AwaitEnd(kQuietMilliseconds)) ShowUntilDone(server, state);
  worker.join();
  if (state->error) std::rethrow_exception(state->error);
  return state->result;
}

ScopedWindowThreadExchangeWait::ScopedWindowThreadExchangeWait()
    : previous_(LumivaneFacade::SetExchangeWait(&wait_)) {}

ScopedWindowThreadExchangeWait::~ScopedWindowThreadExchangeWait() { LumivaneFacade::SetExchangeWait(previous_); }
