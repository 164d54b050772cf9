/*
 * Shows an operation's progress by polling: other threads store a percentage and a completed flag
 * in atomics, and a timer on the UI thread copies them to the controls. OnInitDialog prepares the
 * controls and starts the timer, each tick refreshes them, and the first tick that finds the flag
 * set posts the close message. OnCancel is a second way out, open only once the flag is set.
 */
#include "console/controller/operations/operation_progress_dialog.h"

#include "console/controller/wait_dialogs/wait_dlg.h"
#include "console/controller/wait_dialogs/wait_look.h"
#include "console/model/configuration_manager.h"
#include "console/services/options/options_view.h"
#include "platform/os/clock.h"
#include "platform/ui/controls/animated_picture.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/markup/markup_control.h"

// The comma expression registers the template before the base class receives its id; the
// constructor's body would be too late, as the base is built before it runs.
OperationProgressDialog::OperationProgressDialog(std::string text, bool showPercent,
                                                 bool allowCancel, std::string caption,
                                                 ui::Window* parent, void* context)
    : ui::Dialog((RegisterWaitDialogTemplate(),
                  showPercent ? kPercentTemplateId : CWaitDlg::kTemplateId),
                 parent),
      text_(std::move(text)),
      caption_(std::move(caption)),
      showPercent_(showPercent),
      allowCancel_(allowCancel),
      context_(context) {
  wait_look::ApplyFlatLook(*this);
}

OperationProgressDialog::~OperationProgressDialog() = default;

void OperationProgressDialog::SetCompleted() {
  // The percentage goes first, so a thread that sees the flag set also reads 100, unless
  // SetProgress is called again afterwards.
  progress_.store(100);
  completed_.store(true);
}

std::string OperationProgressDialog::GetShownMarkup() const {
  auto* markup = GetControl<ui::MarkupControl>(kTextId);
  return markup != nullptr ? markup->GetMarkupText() : std::string();
}

bool OperationProgressDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  SetText(caption_);
  if (showPercent_) {
    if (auto* bar = GetControl<ui::ProgressBar>(kProgressId)) bar->SetRange(0, 100);
  } else {
    wait_look::StartBusyAnimation(GetControl<ui::AnimatedPicture>(kPictureId));
  }
  if (!allowCancel_) ShowDlgItem(ui::id::kCancel, false);
  // Fills in the text at once; without this call it would first be set by the tick 1000 ms later.
  Refresh();
  SetTimer(kRefreshTimerId, kRefreshMs);
  return true;
}

void OperationProgressDialog::Refresh() {
  if (auto* markup = GetControl<ui::MarkupControl>(kTextId)) {
    // The font name lands inside a quoted attribute, where an unescaped quote would end the value
    // early.
    const std::string font = GetConfigurationManager().GetViewOptions().GetFontName();
    markup->SetMarkupText(std::string("<TextBlock FontSize='12' FontFamily='")
                              .append(ui::markup::EscapeText(font))
                              .append("' TextWrapping='Wrap' VerticalAlignment='Center'>")
                              .append(wait_look::MarkupLines(text_))
                              .append("</TextBlock>"));
  }
  if (showPercent_) {
    if (auto* bar = GetControl<ui::ProgressBar>(kProgressId)) bar->SetPos(progress_.load());
  }
}

void OperationProgressDialog::OnTimer(uintptr_t timerId) {
  if (timerId == kRefreshTimerId) {
    Refresh();
    if (completed_.load()) {
      // Stopped before the pause and the post, so that no later tick posts a second close.
      KillTimer(kRefreshTimerId);
      if (!showPercent_) {
        if (auto* picture = GetControl<ui::AnimatedPicture>(kPictureId)) picture->Stop();
        os::Sleep(kClosingPauseMs);
      }
      Post(ui::msg::kClose);
    }
    return;
  }
  ui::Dialog::OnTimer(timerId);
}

void OperationProgressDialog::OnCancel() {
  if (!completed_.load()) return;
  KillTimer(kRefreshTimerId);
  EndDialog(ui::id::kCancel);
}
