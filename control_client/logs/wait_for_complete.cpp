#include "control_client/logs/wait_for_complete.h"

#include <cstdlib>
#include <optional>

#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/logs/dialog_realtime.h"
#include "platform/os/clock.h"

namespace {

constexpr uint32_t kPollIntervalMs = 1000;

}  // namespace

CLVWaitForComplete::CLVWaitForComplete(const HostID& host, const std::string& pluginName,
                                       const std::string& operation, const std::string& moduleId,
                                       IDialogRealtime* callback, unsigned channel)
    : WaitWorker(callback),
      host_(host),
      operation_(operation),
      pluginName_(pluginName),
      moduleId_(moduleId),
      channel_(channel),
      reply_(LumivaneFacade::CurrentProfile()) {}

int CLVWaitForComplete::GetExceptionNumber() const {
  std::lock_guard<std::mutex> hold(lock_);
  return exceptionNumber_;
}

void CLVWaitForComplete::Run() {
  auto build = [this](const char* name) {
    LVCommandBuilder command(name);
    command.SetModuleId(moduleId_);
    command.AddParam("pluginname", pluginName_);
    command.AddParam(name, operation_);
    return command.GetXml();
  };
  const std::string stateCommand = build("GetOperationState");
  const std::string cancelCommand = build("OperationCancel");
  os::Clock& clock = os::CurrentClock();
  const uint64_t started = clock.MonotonicMilliseconds();
  std::optional<uint64_t> cancelSince;
  for (;;) {
    const bool cancel = CancelRequested();
    if (cancel && !cancelSince) cancelSince = clock.MonotonicMilliseconds();
    const int sent = LumivaneFacade::SendCommandOnChannel(
        host_, &reply_, cancel ? cancelCommand : stateCommand, channel_);
    if (sent != LumivaneFacade::kResponseOk || !reply_.IsOK()) break;
    reply_.LoadXml();
    const std::string status = reply_.GetParamValue("OperationStatus");
    const std::string progress = reply_.GetParamValue("OperationProgress");
    const std::string canceled = reply_.GetParamValue("OperationCanceled");
    const std::string exception = reply_.GetParamValue("OperationExceptionNum");
    reply_.Unload();
    {
      std::lock_guard<std::mutex> hold(lock_);
      exceptionNumber_ = std::atoi(exception.c_str());
    }
    if (status == "0") return Report(-1, kWaitCompleted);
    if (canceled == "1") return Report(-1, kWaitCancelled);
    if (status == "2") return Report(-1, kWaitFailedOnServer);
    if (!progress.empty()) Report(std::atoi(progress.c_str()), kWaitRunning);
    const uint64_t now = clock.MonotonicMilliseconds();
    if (now - started >= limitMs_ || (cancelSince && now - *cancelSince >= cancelLimitMs_)) break;
    os::Sleep(kPollIntervalMs);
  }
  Report(-1, kWaitFailed);
}
