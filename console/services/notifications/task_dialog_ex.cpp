/*
 * Adds to the task dialog a button tied to the check box and a count-down that ends by pressing a
 * button; both are set before the dialog is created, and OnCreated applies them.
 */
#include "console/services/notifications/task_dialog_ex.h"

#include <string>

CTaskDialogEx::CTaskDialogEx(ui::Window* owner) : ui::TaskDialog(owner) { AllowCancellation(true); }

void CTaskDialogEx::SetCountdown(int seconds, int defaultButton) {
  countdownSeconds_ = seconds > 0 ? seconds : 0;
  countdownButton_ = defaultButton;
  EnableCallbackTimer(countdownSeconds_ > 0);
}

void CTaskDialogEx::OnCreated() {
  if (verificationButton_ != -1) EnableButton(verificationButton_, verification_checked());
  if (countdownSeconds_ > 0) {
    const ui::TaskDialogContents shown = Contents();
    if (countdownButton_ == 0 && !shown.buttons.empty()) countdownButton_ = shown.buttons.front().id;
    // Keeps the bare caption, because each tick rewrites the button's text from it.
    countdownCaption_ = GetButtonText(countdownButton_);
  }
}

void CTaskDialogEx::OnVerificationClicked(bool checked) {
  if (verificationButton_ != -1) EnableButton(verificationButton_, checked);
}

bool CTaskDialogEx::OnTimer(uint32_t elapsedMs) {
  const int seconds = static_cast<int>(elapsedMs / 1000);
  // Ticks within a second already shown change nothing. With 10 seconds set, 1000 ms shows "(9)"
  // and 10000 ms shows "(0)" and then clicks.
  if (countdownSeconds_ <= 0 || seconds <= elapsedSeconds_) return false;
  elapsedSeconds_ = seconds;
  SetButtonText(countdownButton_, countdownCaption_ + " (" +
                                      std::to_string(countdownSeconds_ - elapsedSeconds_) + ")");
  if (elapsedSeconds_ >= countdownSeconds_) ClickButton(countdownButton_);
  return false;
}
