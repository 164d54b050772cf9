/*
 * Paces a progress bar over a time-out and makes a control command the dialog's work, either once
 * or repeated until the reply is accepted. The bar follows the timer alone and says nothing about
 * how far the command has got. Closing the dialog aborts the receive from the UI thread while the
 * worker is inside Call.
 */
#include "console/controller/wait_dialogs/wait_for_completion.h"

#include <utility>

#include "console/services/localization/localization_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/response.h"
#include "platform/os/clock.h"

TimedWaitDlg::TimedWaitDlg(int timeoutSeconds, ui::Window* parent)
    : CWaitDlg(parent),
      progressStep_(100.0 / (static_cast<double>(timeoutSeconds) * 1000.0 / kTickMs)),
      timeoutSeconds_(timeoutSeconds) {}

void TimedWaitDlg::OnTick() {
  if (progressTotal_ < 100) progressTotal_ += progressStep_;
  SetProgress(static_cast<int>(progressTotal_));
}

CWaitForCompletion2::CWaitForCompletion2(int timeoutSeconds, ui::Window* parent,
                                         Function function, const HostID& host,
                                         CLVResponse* userData, std::string command,
                                         std::string mainText, std::string secondText,
                                         bool passTimeout, unsigned extra)
    : TimedWaitDlg(timeoutSeconds, parent),
      host_(host),
      userData_(userData),
      command_(std::move(command)),
      passTimeout_(passTimeout),
      function_(function),
      extra_(extra) {
  if (mainText.empty()) mainText = GetLocalizationManager().GetText("IDS_ADD_HOST_DIALOG_WAIT_TEXT");
  SetMainText(std::move(mainText));
  SetSecondText(std::move(secondText));
}

CWaitForCompletion2::~CWaitForCompletion2() {
  // Joining first ensures the call is over before the abort is withdrawn, and that the worker no
  // longer reads host_ or command_.
  JoinWorker();
  // A close that came after the work's last command had ended is no one else's to end.
  if (closeRequested_) LumivaneFacade::WithdrawAbort(host_, 0);
}

int CWaitForCompletion2::Call() {
  if (function_ == nullptr) return 0;
  return function_(host_, userData_, command_, passTimeout_ ? timeoutSeconds() : kUnlimitedTimeout,
                   extra_);
}

int CWaitForCompletion2::DoWork() { return Call(); }

void CWaitForCompletion2::OnCloseRequest() {
  closeRequested_ = true;
  LumivaneFacade::AbortReceive(host_, 0);
}

namespace {
// Atomic because the worker threads read it between calls while another thread may change it.
std::atomic<uint32_t> pauseMs{CWaitForCompletion3::kPauseMs};
}  // namespace

CWaitForCompletion3::ScopedPause::ScopedPause(uint32_t shortened) { pauseMs = shortened; }

// Restores the constant, not the value found on entry, so an inner scope would also end the outer
// one's pause.
CWaitForCompletion3::ScopedPause::~ScopedPause() { pauseMs = kPauseMs; }

uint32_t CWaitForCompletion3::PauseMs() { return pauseMs; }

// Joins at this level too, since the worker may be inside this class's DoWork.
CWaitForCompletion3::~CWaitForCompletion3() { JoinWorker(); }

int CWaitForCompletion3::DoWork() {
  if (function() == nullptr) return 0;
  int result = 0;
  for (int call = 0; call < kMaxCalls; ++call) {
    // Pauses only between calls: 60 calls have 59 pauses, 29.5 seconds at 500 ms, plus the time
    // the calls take.
    if (call > 0) os::Sleep(PauseMs());
    result = Call();
    if (userData() != nullptr && userData()->GetResultValue() == userData()->GetAcceptedStatus()) {
      break;
    }
  }
  return result;
}
