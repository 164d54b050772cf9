#pragma once

#include <string>

#include "platform/ui/task_dialog/task_dialog.h"

// The console's task dialog: a button that is enabled only while the check box is ticked, and
// a default button that counts the seconds down in its caption ("Retry (9)") and presses itself
// when they are over. The count-down runs on the dialog's callback timer, so it follows the os
// clock. Every dialog may be dismissed with Escape or its close box (result 2). Created, run and
// destroyed by the notification manager on the UI thread.
class CTaskDialogEx : public ui::TaskDialog {
 public:
  explicit CTaskDialogEx(ui::Window* owner);

  // The button that the check box unlocks (its result identifier); -1 none.
  void SetVerificationButton(int buttonId) { verificationButton_ = buttonId; }
  // Counts `seconds` down on the default button `defaultButton` (0: the first button); 0 or
  // less: no count-down.
  void SetCountdown(int seconds, int defaultButton);

 protected:
  void OnCreated() override;
  void OnVerificationClicked(bool checked) override;
  bool OnTimer(uint32_t elapsedMs) override;

 private:
  int verificationButton_ = -1;
  int countdownButton_ = 0;
  int countdownSeconds_ = 0;
  int elapsedSeconds_ = 0;
  std::string countdownCaption_;
};
