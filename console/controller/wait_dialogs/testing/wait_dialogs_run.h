#pragma once

// For tests whose code under test runs its server requests behind wait dialogs: while it
// lives, every wait dialog of the console (the template of CWaitDlg) runs on by itself until its
// work ends, and every other modal run goes on to the observer that was installed before it
// (usually a ui::testing::ModalScript, which so sees only the runs a test answers). Made after
// that observer and gone before it; UI thread. Header-only.

#include "console/controller/wait_dialogs/wait_dlg.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/window/modal_observer.h"

class WaitDialogsRun : public ui::ModalObserver {
 public:
  WaitDialogsRun() : next_(ui::SetModalObserver(this)) {}
  ~WaitDialogsRun() override { ui::SetModalObserver(next_); }
  WaitDialogsRun(const WaitDialogsRun&) = delete;
  WaitDialogsRun& operator=(const WaitDialogsRun&) = delete;

  // How many wait dialogs ran.
  int waits() const { return waits_; }

  void OnModalShown(const ui::ModalRun& run) override {
    if (run.dialog != nullptr && run.dialog->template_id() == CWaitDlg::kTemplateId) {
      ++waits_;
      return;
    }
    if (next_ != nullptr) next_->OnModalShown(run);
  }
  void OnModalEnded(const ui::ModalRun& run) override {
    if (next_ != nullptr) next_->OnModalEnded(run);
  }

 private:
  ui::ModalObserver* next_;
  int waits_ = 0;
};
