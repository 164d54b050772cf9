#include "console/controller/wait_dialogs/realtime_wait_dialog.h"

#include "console/controller/wait_dialogs/wait_dlg.h"
#include "control_client/logs/wait_worker.h"
#include "platform/ui/controls/progress_bar.h"

namespace {
constexpr uint32_t kProgressReport = ui::msg::kUser + 101;
constexpr unsigned kLastState = 4;
}  // namespace

RealtimeWaitDialog::RealtimeWaitDialog(ui::Window* parent)
    : ui::Dialog((RegisterWaitDialogTemplate(), CWaitDlg::kTemplateId), parent) {
  OnMessage(kProgressReport, [this](uintptr_t progress, intptr_t state) {
    Show(static_cast<int>(progress), static_cast<unsigned>(state));
    return 0;
  });
}

RealtimeWaitDialog::~RealtimeWaitDialog() = default;

int RealtimeWaitDialog::GetFinalState() const {
  return wait_ != nullptr ? wait_->GetState() : kWaitFailed;
}

void RealtimeWaitDialog::OnProgress(int progress, unsigned state) {
  if (state > kLastState) return;
  Post(kProgressReport, static_cast<uintptr_t>(progress), static_cast<intptr_t>(state));
}

bool RealtimeWaitDialog::OnInitDialog() {
  if (auto* bar = GetControl<ui::ProgressBar>(CWaitDlg::kProgressId)) {
    bar->SetRange(0, 100);
    bar->SetPos(0);
  }
  // Started once the window exists, so that no report of the wait is lost.
  if (wait_ == nullptr || !wait_->Start(true)) EndDialog(ui::id::kCancel);
  return ui::Dialog::OnInitDialog();
}

void RealtimeWaitDialog::Show(int progress, unsigned state) {
  auto* bar = GetControl<ui::ProgressBar>(CWaitDlg::kProgressId);
  if (state == kWaitRunning) {
    if (bar != nullptr && progress >= 0 && progress <= 100) bar->SetPos(progress);
    return;
  }
  if (state == kWaitCompleted && bar != nullptr) bar->SetPos(100);
  if (!ended_.exchange(true)) EndDialog(ui::id::kOk);
}

void RealtimeWaitDialog::OnCancel() {
  if (wait_ != nullptr) wait_->RequestCancel();
}

void RealtimeWaitDialog::OnOK() { OnCancel(); }
