#include "control_client/logs/wait_for_complete.h"

#include <cstdlib>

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
    : host_(host),
      operation_(operation),
      pluginName_(pluginName),
      moduleId_(moduleId),
      callback_(callback),
      channel_(channel),
      reply_(LumivaneFacade::CurrentProfile()) {}

CLVWaitForComplete::~CLVWaitForComplete() {
  if (worker_.joinable()) worker_.join();
}

bool CLVWaitForComplete::Start(bool async) {
  if (worker_.joinable()) return false;
  try {
    worker_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  if (!async) worker_.join();
  return true;
}

void CLVWaitForComplete::RequestCancel() {
  std::lock_guard<std::mutex> hold(lock_);
  cancel_ = true;
}

int CLVWaitForComplete::GetProgress() const {
  std::lock_guard<std::mutex> hold(lock_);
  return progress_;
}

int CLVWaitForComplete::GetState() const {
  std::lock_guard<std::mutex> hold(lock_);
  return state_;
}

void CLVWaitForComplete::SetState(int state) {
  std::lock_guard<std::mutex> hold(lock_);
  state_ = state;
}

int CLVWaitForComplete::GetExceptionNumber() const {
  std::lock_guard<std::mutex> hold(lock_);
  return exceptionNumber_;
}

void CLVWaitForComplete::Notify() {
  std::lock_guard<std::mutex> hold(lock_);
  if (callback_ != nullptr) callback_->OnProgress(progress_, static_cast<unsigned>(state_));
}

void CLVWaitForComplete::Finish(int state) {
  SetState(state);
  Notify();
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
  for (;;) {
    bool cancel;
    {
      std::lock_guard<std::mutex> hold(lock_);
      cancel = cancel_;
    }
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
    if (status == "0") return Finish(kWaitCompleted);
    if (canceled == "1") return Finish(kWaitCancelled);
    if (status == "2") return Finish(kWaitFailedOnServer);
    if (!progress.empty()) {
      {
        std::lock_guard<std::mutex> hold(lock_);
        progress_ = std::atoi(progress.c_str());
      }
      Notify();
    }
    if (clock.MonotonicMilliseconds() - started >= limitMs_) break;
    os::Sleep(kPollIntervalMs);
  }
  Finish(kWaitFailed);
}
