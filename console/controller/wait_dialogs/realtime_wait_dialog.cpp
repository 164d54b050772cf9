/*
 * Shows the progress of a server-side wait and closes when that wait ends. OnInitDialog starts the
 * wait, whose worker calls OnProgress; that posts a message to the dialog, and Show handles it on
 * the UI thread, moving the bar or ending the run. DoModal returns only once a started wait has
 * ended.
 */
#include "console/controller/wait_dialogs/realtime_wait_dialog.h"

#include "console/controller/wait_dialogs/wait_dlg.h"
#include "console/controller/wait_dialogs/wait_look.h"
#include "console/services/log_manager.h"
#include "control_client/logs/wait_worker.h"
#include "platform/ui/controls/progress_bar.h"

namespace {
constexpr uint32_t kProgressReport = ui::msg::kUser + 101;
constexpr unsigned kLastState = 4;
}  // namespace

// The comma expression registers the template before the base class is constructed with its id.
RealtimeWaitDialog::RealtimeWaitDialog(ui::Window* parent)
    : ui::Dialog((RegisterWaitDialogTemplate(), kTemplateId), parent) {
  wait_look::ApplyFlatLook(*this);
  OnMessage(kProgressReport, [this](uintptr_t progress, intptr_t state) {
    Show(static_cast<int>(progress), static_cast<unsigned>(state));
    return 0;
  });
}

RealtimeWaitDialog::~RealtimeWaitDialog() = default;

int RealtimeWaitDialog::DoModal() {
  if (wait_ == nullptr) return -1;
  const int result = ui::Dialog::DoModal();
  if (!started_) return -1;
  if (wait_->GetState() == kWaitRunning) {
    GetLogManager().LogInfo("%s", "RealtimeWaitDialog::DoModal>>the dialog was ended while the "
                                  "wait runs: cancelling it and waiting for its end");
    wait_->RequestCancel();
    wait_->WaitUntilEnded();
  }
  return result;
}

int RealtimeWaitDialog::GetState() const {
  return wait_ != nullptr ? wait_->GetState() : kWaitFailedOnServer;
}

// Posting does not hold up the worker, which matters because the UI thread may itself be in
// WaitUntilEnded, waiting for that worker.
void RealtimeWaitDialog::OnProgress(int progress, unsigned state) {
  if (state > kLastState) return;
  Post(kProgressReport, static_cast<uintptr_t>(progress), static_cast<intptr_t>(state));
}

bool RealtimeWaitDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  if (auto* bar = GetControl<ui::ProgressBar>(kProgressId)) {
    bar->SetRange(0, 100);
    bar->SetPos(0);
  }
  // Started once the window exists, so that no report of the wait is lost.
  started_ = wait_->Start(true);
  if (!started_) EndDialog(ui::id::kCancel);
  return true;
}

void RealtimeWaitDialog::SetBar(int position) {
  shownProgress_ = position;
  if (auto* bar = GetControl<ui::ProgressBar>(kProgressId)) bar->SetPos(position);
}

void RealtimeWaitDialog::ShowRunning(int progress) {
  if (progress >= 0 && progress <= 100) SetBar(progress);
}

void RealtimeWaitDialog::Show(int progress, unsigned state) {
  // A report still queued behind the final one must neither move the bar nor end the dialog a
  // second time.
  if (finished_.load()) return;
  if (state == kWaitRunning) return ShowRunning(progress);
  if (state == kWaitCompleted) SetBar(100);
  finished_ = true;
  EndDialog(ui::id::kOk);
}

void RealtimeWaitDialog::OnCancel() {
  if (finished_.load()) {
    EndDialog(ui::id::kCancel);
    return;
  }
  // The dialog is not ended here: the wait's final report does that through Show, so a cancelled
  // wait also gives kOk.
  wait_->RequestCancel();
}
