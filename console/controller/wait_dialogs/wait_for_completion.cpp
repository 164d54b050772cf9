#include "console/controller/wait_dialogs/wait_for_completion.h"

#include <utility>

#include "console/services/localization/localization_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/os/clock.h"

CWaitForCompletion2::CWaitForCompletion2(int timeoutSeconds, ui::Window* parent,
                                         Function function, const HostID& host,
                                         CLVResponse* userData, std::string command,
                                         std::string firstText, std::string secondText,
                                         bool passTimeout, unsigned extra)
    : CWaitDlg(0, 1, parent),
      progressStep_(100.0 / (static_cast<double>(timeoutSeconds) * 1000.0 / 100.0)),
      timeoutSeconds_(timeoutSeconds),
      host_(host),
      userData_(userData),
      command_(std::move(command)),
      passTimeout_(passTimeout),
      function_(function),
      extra_(extra) {
  if (firstText.empty()) firstText = GetLocalizationManager().GetText("IDS_ADD_HOST_DIALOG_WAIT_TEXT");
  SetTexts(std::move(firstText), std::move(secondText));
}

CWaitForCompletion2::~CWaitForCompletion2() { JoinWorker(); }

void CWaitForCompletion2::OnTick() {
  if (progressTotal_ < 100) progressTotal_ += progressStep_;
  SetProgress(static_cast<int>(progressTotal_));
}

int CWaitForCompletion2::Call(int timeout) {
  return function_ != nullptr ? function_(host_, userData_, command_, timeout, extra_) : 0;
}

int CWaitForCompletion2::Worker() {
  return Call(passTimeout_ ? timeoutSeconds_ : kUnlimitedTimeout);
}

void CWaitForCompletion2::OnCancelWhileRunning() { LumivaneFacade::AbortReceive(host_, 0); }

CWaitForCompletion3::~CWaitForCompletion3() { JoinWorker(); }

int CWaitForCompletion3::Worker() {
  if (function() == nullptr) return 0;
  int result = 0;
  for (int call = 0; call < kMaxCalls; ++call) {
    if (call > 0) os::Sleep(kPauseMs);
    result = Call(timeoutSeconds());
    if (userData() != nullptr && userData()->GetResultValue() == userData()->GetAcceptedStatus()) {
      break;
    }
  }
  return result;
}
