// The worker that runs a console command's handler, with or without a progress dialog.
#include <atomic>
#include <system_error>
#include <thread>

#include "console/controller/console_front_controller.h"
#include "console/controller/operations/async_operation_controller.h"
#include "console/controller/operations/console_command.h"
#include "console/controller/operations/operation_progress_dialog.h"
#include "console/services/log_manager.h"
#include "platform/ui/app/ui_thread.h"

namespace {

void RunCommandHandler(IConsoleCommand& command, IAsyncOperationController* progress,
                       IParameters& parameters) {
  try {
    if (IConsoleCommandHandler* handler = command.GetOperationHandler()) {
      handler->Run(command, progress, parameters);
    }
  } catch (...) {
    // A failing command ends its own run only; its result says what happened.
    GetLogManager().LogError(0, "%s",
                             "ConsoleFrontController::ExecConsoleCommandWorker>> the command raised");
  }
  if (progress != nullptr) progress->SetCompleted();
}

}  // namespace

bool ConsoleFrontController::RunCommandAsync(IConsoleCommand& command, IParameters& parameters,
                                             const std::string& text, bool showPercent,
                                             void* context, bool showProgress) {
  OperationProgressDialog dialog(text, showPercent, false, text, nullptr, context);
  IAsyncOperationController* progress = showProgress ? &dialog : nullptr;
  std::atomic<bool> ended{false};
  std::thread worker;
  try {
    worker = std::thread([&] {
      RunCommandHandler(command, progress, parameters);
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

void ConsoleFrontController::ExecConsoleCommand(const std::string& serverText,
                                                const std::string& deviceId, IConsoleCommand&,
                                                IConsoleCommandParameters&, const std::string&,
                                                IConsoleCommandResult&, bool) {
  GetLogManager().LogError(0,
                           "ConsoleFrontController::ExecConsoleCommand>> console commands are not "
                           "run by this console (server %s, device %s)",
                           serverText.c_str(), deviceId.c_str());
}
