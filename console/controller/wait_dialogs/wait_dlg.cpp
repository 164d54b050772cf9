#include "console/controller/wait_dialogs/wait_dlg.h"

#include <mutex>

#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/dialog/template_registry.h"

namespace {

constexpr uint32_t kWorkerEnded = ui::msg::kUser + 100;

constexpr const char* kWaitDialogTemplate = R"(<dialogs>
  <dialog id="170" width="253" height="52" font="MS Sans Serif" size="8" caption="" style="nocaption">
    <control type="static" id="1075" text="" x="7" y="7" width="239" height="12"/>
    <control type="static" id="1076" text="" x="7" y="20" width="239" height="12"/>
    <control type="progress" id="1069" x="7" y="35" width="239" height="10"/>
    <control type="button" id="2" text="Cancel" x="203" y="17" width="50" height="14" style="hidden"/>
  </dialog>
</dialogs>)";

std::string WithLineBreaks(std::string text) {
  for (char& c : text) {
    if (c == '~') c = '\n';
  }
  return text;
}

}  // namespace

void RegisterWaitDialogTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!ui::DialogTemplateRegistry::Instance().Contains(CWaitDlg::kTemplateId)) {
      ui::DialogTemplateRegistry::Instance().LoadXml(kWaitDialogTemplate);
    }
  });
}

CWaitDlg::CWaitDlg(int firstMode, int secondMode, ui::Window* parent)
    : ui::Dialog((RegisterWaitDialogTemplate(), kTemplateId), parent),
      firstMode_(firstMode),
      secondMode_(secondMode) {
  OnMessage(kWorkerEnded, [this](uintptr_t, intptr_t) {
    KillTimer(kTickTimerId);
    SetProgress(100);
    Post(ui::msg::kClose);
    return 0;
  });
}

CWaitDlg::~CWaitDlg() { JoinWorker(); }

void CWaitDlg::SetTexts(std::string first, std::string second) {
  firstText_ = WithLineBreaks(std::move(first));
  secondText_ = WithLineBreaks(std::move(second));
}

void CWaitDlg::SetProgress(int percent) {
  if (auto* bar = GetControl<ui::ProgressBar>(kProgressId)) bar->SetPos(percent);
}

bool CWaitDlg::OnInitDialog() {
  SetDlgItemText(kFirstTextId, firstText_);
  SetDlgItemText(kSecondTextId, secondText_);
  if (auto* bar = GetControl<ui::ProgressBar>(kProgressId)) {
    bar->SetRange(0, 100);
    bar->SetPos(0);
  }
  SetTimer(kTickTimerId, kTickMs);
  const ui::WindowHandle self = handle();
  worker_ = std::thread([this, self] {
    result_.store(Worker());
    done_.store(true);
    ui::Window::Post(self, kWorkerEnded);
  });
  return ui::Dialog::OnInitDialog();
}

void CWaitDlg::OnTimer(uintptr_t timerId) {
  if (timerId == kTickTimerId && !done_.load()) {
    OnTick();
    return;
  }
  ui::Dialog::OnTimer(timerId);
}

void CWaitDlg::OnCancel() {
  if (!done_.load()) {
    OnCancelWhileRunning();
    return;
  }
  JoinWorker();
  EndDialog(ui::id::kOk);
}

// Enter does not end the wait either.
void CWaitDlg::OnOK() { OnCancel(); }

void CWaitDlg::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}
