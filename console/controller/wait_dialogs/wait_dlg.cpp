/*
 * Runs one long call on a worker thread while a modal dialog keeps the UI alive. Initialisation
 * fills the texts, then starts the worker and the tick timer; the worker stores its result, sets
 * done_ and posts a message, whose handler asks for the close that really ends the dialog. The two
 * threads share the atomics result_ and done_, and caption_ under its lock. Joining the worker
 * comes before DoModal returns and again on destruction, so no work outlives the object it uses.
 */
#include "console/controller/wait_dialogs/wait_dlg.h"

#include <exception>
#include <mutex>
#include <system_error>

#include "console/controller/wait_dialogs/wait_look.h"
#include "console/services/log_manager.h"
#include "platform/ui/controls/animated_picture.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/dialog/control_factory.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/markup/escape.h"
#include "platform/ui/markup/markup_control.h"
#include "platform/ui/app/ui_thread.h"

namespace {

constexpr uint32_t kWorkerEnded = ui::msg::kUser + 100;

constexpr const char* kWaitDialogTemplates = R"(<dialogs>
  <dialog id="170" width="253" height="38" font="MS Sans Serif" size="8" caption=""
          style="nocaption thinborder">
    <control type="WaitDialog.Picture" id="2006" x="7" y="7" width="29" height="24"/>
    <control type="WaitDialog.Markup" id="1075" text="Action" x="36" y="7" width="216" height="24"/>
    <control type="WaitDialog.Markup" id="2004" text="Please wait..." x="36" y="20" width="217"
             height="11" style="hidden"/>
    <control type="button" id="2" text="Cancel" x="203" y="17" width="50" height="14" style="hidden"/>
  </dialog>
  <dialog id="215" width="216" height="74" font="MS Shell Dlg" size="8" caption=""
          style="nocaption thinborder">
    <control type="progress" id="1069" x="7" y="26" width="202" height="14"/>
    <control type="WaitDialog.Markup" id="1075" text="Please wait..." x="7" y="7" width="202" height="16"/>
    <control type="WaitDialog.Picture" id="2006" x="7" y="26" width="29" height="24" style="hidden"/>
    <control type="button" id="2" text="Cancel" x="83" y="53" width="50" height="14"/>
  </dialog>
  <dialog id="275" width="218" height="74" font="MS Shell Dlg" size="8" caption=""
          style="nocaption thinborder">
    <control type="progress" id="1143" x="7" y="26" width="204" height="14"/>
    <control type="static" id="1075" text="Please wait..." x="7" y="14" width="204" height="11"/>
    <control type="button" id="2" text="Cancel" x="161" y="53" width="50" height="14"/>
  </dialog>
</dialogs>)";

}  // namespace

void RegisterWaitDialogTemplate() {
  static std::once_flag once;
  // A failed load is only logged and the lambda still returns normally, so call_once counts it as
  // done and later calls do not try again.
  std::call_once(once, [] {
    ui::RegisterControlClass("WaitDialog.Markup", [] { return std::make_unique<ui::MarkupControl>(); });
    ui::RegisterControlClass("WaitDialog.Picture", [] { return std::make_unique<ui::AnimatedPicture>(); });
    std::string error;
    if (!ui::DialogTemplateRegistry::Instance().LoadXml(kWaitDialogTemplates, &error)) {
      GetLogManager().LogError(0, "RegisterWaitDialogTemplate>>%s", error.c_str());
    }
  });
}

CWaitDlg::CWaitDlg(ui::Window* parent)
    : ui::Dialog((RegisterWaitDialogTemplate(), kTemplateId), parent) {
  wait_look::ApplyFlatLook(*this);
  // Reached only after RunWork has set done_, so the close posted here takes the ending branch of
  // OnClose and not OnCloseRequest. The timer goes first, as no further tick is wanted once the
  // bar stands at 100.
  OnMessage(kWorkerEnded, [this](uintptr_t, intptr_t) {
    KillTimer(kTickTimerId);
    SetProgress(100);
    Post(ui::msg::kClose);
    return 0;
  });
  OnMessage(kCaptionMessage, [this](uintptr_t, intptr_t) {
    std::string caption;
    {
      // Copies under the lock and builds the markup outside it, so the worker is not held up in
      // ShowCaption while the control updates. If two captions arrive before the first message is
      // handled, both messages show the second.
      std::lock_guard<std::mutex> hold(captionLock_);
      caption = caption_;
    }
    if (auto* mainText = GetControl<ui::MarkupControl>(kMainTextId)) {
      mainText->SetMarkupText(wait_look::TextBlock(ui::markup::EscapeText(caption)));
    }
    return 0;
  });
}

// Destroying a std::thread that is still joinable would terminate the process. This join comes too
// late to protect a subclass's members, which are already gone here.
CWaitDlg::~CWaitDlg() { JoinWorker(); }

void CWaitDlg::ShowCaption(std::string caption) {
  {
    std::lock_guard<std::mutex> hold(captionLock_);
    caption_ = std::move(caption);
  }
  Post(kCaptionMessage);
}

ui::Color CWaitDlg::GetFrameColour(bool outer) const { return wait_look::FrameColour(outer); }

std::string CWaitDlg::GetShownMarkup(int id) const {
  auto* markup = GetControl<ui::MarkupControl>(id);
  return markup != nullptr ? markup->GetMarkupText() : std::string();
}

void CWaitDlg::SetProgress(int percent) {
  if (auto* bar = GetControl<ui::ProgressBar>(kProgressId)) bar->SetPos(percent);
}

bool CWaitDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  SetFrameColor(GetFrameColour(true));
  wait_look::StartBusyAnimation(GetControl<ui::AnimatedPicture>(kPictureId));
  auto* mainText = GetControl<ui::MarkupControl>(kMainTextId);
  auto* secondText = GetControl<ui::MarkupControl>(kSecondTextId);
  if (mainText == nullptr || secondText == nullptr) {
    GetLogManager().LogError(0, "CWaitDlg::OnInitDialog>>template %d lacks its texts", kTemplateId);
    // done_ stays false on this path and on the failed thread start below. DoModal still gets past
    // its wait because worker_ is not joinable, and EndDialog is called directly because OnClose
    // would only raise a close request.
    result_.store(kWorkFailed);  // the call was never made: its caller must not take it as done
    EndDialog(ui::id::kCancel);
    return true;
  }
  mainText->SetMarkupText(wait_look::WaitTextMarkup(mainText_));
  secondText->SetMarkupText(wait_look::WaitTextMarkup(secondText_));
  if (auto* bar = GetControl<ui::ProgressBar>(kProgressId)) {
    bar->SetRange(0, 100);
    bar->SetPos(0);
  }
  try {
    worker_ = std::thread([this] { RunWork(); });
  } catch (const std::system_error& error) {
    // No worker would ever end the wait: the dialog ends at once.
    GetLogManager().LogError(0, "CWaitDlg::OnInitDialog>>the worker cannot be started: %s", error.what());
    result_.store(kWorkFailed);
    EndDialog(ui::id::kCancel);
    return true;
  }
  // The work may already be over here, but its end arrives as a posted message that this thread
  // handles later, so the KillTimer there follows this SetTimer.
  SetTimer(kTickTimerId, kTickMs);
  return true;
}

// Both catch branches are needed because an exception leaving a thread's function terminates the
// process.
void CWaitDlg::RunWork() {
  int result;
  try {
    result = DoWork();
  } catch (const std::exception& error) {
    GetLogManager().LogError(0, "CWaitDlg::RunWork>>the work raised: %s", error.what());
    result = kWorkFailed;
  } catch (...) {
    GetLogManager().LogError(0, "CWaitDlg::RunWork>>the work raised an unknown exception");
    result = kWorkFailed;
  }
  // The order matters: the result is stored before done_, so whoever sees done_ set reads the
  // final code, and done_ is set before the post, so the close that follows is not taken for a
  // user's request.
  result_.store(result);
  done_.store(true);
  Post(kWorkerEnded);
  ui::PostToUiThread([] {});  // wakes a wait for the work after its run
}

void CWaitDlg::OnTimer(uintptr_t timerId) {
  // A tick still queued when the work ends fails the done_ test and goes to the base class, so
  // OnTick does not run after done_ is seen.
  if (timerId == kTickTimerId && !done_.load()) {
    OnTick();
    return;
  }
  ui::Dialog::OnTimer(timerId);
}

void CWaitDlg::OnClose() {
  if (!done_.load()) {
    OnCloseRequest();
    return;
  }
  // The worker may still be in the last lines of RunWork after setting done_; the join lets it
  // leave before the dialog ends.
  JoinWorker();
  EndDialog(cancelled_ ? ui::id::kCancel : ui::id::kOk);
}

int CWaitDlg::DoModal() {
  int ended = 0;
  std::exception_ptr failure;  // what the run's work let out: thrown once the worker is done
  try {
    ended = ui::Dialog::DoModal();
  } catch (...) {
    failure = std::current_exception();
  }
  // A run ended from outside leaves the work to end, which may hand this thread work (its
  // server lost, a store to change) and wait for it meanwhile.
  if (ui::IsUiThread()) ui::WaitRunningHandedWork([this] { return done_.load() || !worker_.joinable(); });
  JoinWorker();
  if (failure) std::rethrow_exception(failure);
  return ended;
}

void CWaitDlg::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}
