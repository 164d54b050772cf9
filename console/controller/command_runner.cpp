// The worker that runs a console command's execution, with or without a progress dialog.
#include <atomic>
#include <system_error>
#include <thread>

#include "console/controller/console_front_controller.h"
#include "console/controller/operations/async_operation_controller.h"
#include "console/controller/operations/console_command.h"
#include "console/controller/operations/operation_progress_dialog.h"
#include "console/services/log_manager.h"
#include "platform/ui/app/ui_thread.h"

void ConsoleCommandThreadProc(const IAsyncOperationContext* start) {
  if (start == nullptr) return;
  IAsyncOperationController* progress = start->GetProgressController();
  IConsoleCommandExecutionContext* context = start->GetExecutionContext();
  IConsoleCommandResult* result = start->GetResult();
  IConsoleCommand* command = context != nullptr ? context->GetCommand() : nullptr;
  if (command != nullptr && result != nullptr) {
    try {
      command->Execute(*context, progress, *result);
    } catch (...) {
      // A failing command ends its own run only; its result keeps what was set before.
      GetLogManager().LogError(0, "%s", "ConsoleCommandThreadProc>> the command raised");
    }
  }
  if (progress != nullptr) progress->SetCompleted();
}

bool ConsoleFrontController::RunCommandAsync(IConsoleCommandExecutionContext& context,
                                             IConsoleCommandResult& result, const std::string& text,
                                             bool showPercent, void* value, bool showProgress) {
  OperationProgressDialog dialog(text, showPercent, false, text, nullptr, value);
  const AsynchronousOperationContext start(&context, &result, showProgress ? &dialog : nullptr);
  std::atomic<bool> ended{false};
  std::thread worker;
  try {
    worker = std::thread([&] {
      ConsoleCommandThreadProc(&start);
      ended = true;
      ui::PostToUiThread([] {});  // wakes the wait below
    });
  } catch (const std::system_error&) {
    return false;
  }
  if (showProgress) dialog.DoModal();
  // The worker may hand this thread a lost connection and wait for it to be handled: the wait
  // for the worker runs such work (after the dialog, or without one).
  if (ui::IsUiThread()) ui::WaitRunningHandedWork([&] { return ended.load(); });
  worker.join();
  return true;
}
