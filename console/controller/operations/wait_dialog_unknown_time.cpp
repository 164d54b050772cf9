#include "console/controller/operations/wait_dialog_unknown_time.h"

#include "console/controller/wait_dialogs/wait_dlg.h"
#include "console/controller/wait_dialogs/wait_look.h"
#include "platform/ui/controls/animated_picture.h"
#include "platform/ui/markup/markup_control.h"

CWaitDialogUnknownTime::CWaitDialogUnknownTime(std::string text, int, ui::Window* parent)
    : ui::Dialog((RegisterWaitDialogTemplate(), CWaitDlg::kTemplateId), parent),
      text_(std::move(text)) {
  wait_look::ApplyFlatLook(*this);
}

CWaitDialogUnknownTime::~CWaitDialogUnknownTime() = default;

bool CWaitDialogUnknownTime::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  wait_look::StartBusyAnimation(GetControl<ui::AnimatedPicture>(CWaitDlg::kPictureId));
  ShowDlgItem(CWaitDlg::kSecondTextId, false);
  ShowDlgItem(ui::id::kCancel, false);
  // The template's text line: the only place it can show.
  if (auto* markup = GetControl<ui::MarkupControl>(CWaitDlg::kMainTextId)) {
    markup->SetMarkupText(wait_look::WaitTextMarkup(text_));
  }
  return true;
}

void CWaitDialogUnknownTime::OnShowWindow(bool shown) {
  ui::Dialog::OnShowWindow(shown);
  if (!shown) return;
  std::lock_guard<std::mutex> hold(lock_);
  shown_ = true;
  if (finished_) Post(ui::msg::kClose);
}

void CWaitDialogUnknownTime::Finish(int state) {
  finished_ = true;
  state_ = state;
  if (shown_) Post(ui::msg::kClose);
}

void CWaitDialogUnknownTime::Complete() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!finished_) Finish(kCompleted);
}

void CWaitDialogUnknownTime::Cancelled() {
  std::lock_guard<std::mutex> hold(lock_);
  if (!finished_) Finish(kCancelled);
}

void CWaitDialogUnknownTime::Failed(std::string text, std::string details) {
  std::lock_guard<std::mutex> hold(lock_);
  failureText_ = std::move(text);
  failureDetails_ = std::move(details);
  Finish(kFailed);
}

int CWaitDialogUnknownTime::GetState() const {
  std::lock_guard<std::mutex> hold(lock_);
  return state_;
}

std::string CWaitDialogUnknownTime::GetFailureText() const {
  std::lock_guard<std::mutex> hold(lock_);
  return failureText_;
}

std::string CWaitDialogUnknownTime::GetFailureDetails() const {
  std::lock_guard<std::mutex> hold(lock_);
  return failureDetails_;
}

std::string CWaitDialogUnknownTime::GetShownMarkup() const {
  auto* markup = GetControl<ui::MarkupControl>(CWaitDlg::kMainTextId);
  return markup != nullptr ? markup->GetMarkupText() : std::string();
}

void CWaitDialogUnknownTime::OnClose() { EndDialog(ui::id::kOk); }
