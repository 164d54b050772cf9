/*
 * Runs a modal progress dialog whose changes arrive as window messages: the handlers set up in the
 * constructor move the bar, redraw the text or close the dialog. Opening it lays out the controls
 * for the mode, publishes the window handle, draws the text and then resumes the task manager's
 * current session. The text can be set from another thread, so it sits behind a lock and is copied
 * out before it is rendered.
 */
#include "console/shell/waits/common_progress_watcher.h"

#include <algorithm>
#include <mutex>

#include "console/controller/wait_dialogs/wait_look.h"
#include "console/model/configuration_manager.h"
#include "console/pages/controls/markup_static.h"
#include "console/pages/controls/picture_ex.h"
#include "console/services/options/options_view.h"
#include "platform/ui/controls/progress_bar.h"
#include "platform/ui/dialog/control_factory.h"
#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/markup/escape.h"

namespace {

constexpr const char* kTemplate = R"(<dialogs>
  <dialog id="420" width="246" height="38" font="MS Shell Dlg" size="8" caption=""
          style="nocaption thinborder">
    <control type="progress" id="1069" x="7" y="25" width="232" height="9"/>
    <control type="CommonProgressWatcher.Markup" id="1075" text="Please wait..." x="7" y="3"
             width="232" height="20"/>
    <control type="button" id="2" text="Cancel" x="189" y="20" width="50" height="14"
             style="hidden"/>
    <control type="CommonProgressWatcher.Picture" id="2006" x="7" y="3" width="35" height="31"/>
  </dialog>
</dialogs>)";

// Below the template's place, so that the animation sits level with the text.
constexpr int kPictureDrop = 6;
constexpr int kTextGap = 10;
constexpr int kTextDrop = 8;

}  // namespace

// The control classes are registered before the template that names them, and call_once makes
// concurrent callers wait until both are in place. A template already held under this id is left
// as it is.
void RegisterProgressWatcherTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    ui::RegisterControlClass("CommonProgressWatcher.Markup",
                             [] { return std::make_unique<MarkupStatic>(); });
    ui::RegisterControlClass("CommonProgressWatcher.Picture",
                             [] { return std::make_unique<PictureEx>(); });
    if (!ui::DialogTemplateRegistry::Instance().Contains(CommonProgressWatcher::kTemplateId)) {
      ui::DialogTemplateRegistry::Instance().LoadXml(kTemplate);
    }
  });
}

// The comma expression registers the template before the base class receives its id, so a dialog
// can be built without any earlier set-up call.
CommonProgressWatcher::CommonProgressWatcher(int mode, ui::Window* parent, std::string text)
    : ui::Dialog((RegisterProgressWatcherTemplate(), kTemplateId), parent),
      mode_(mode),
      text_(std::move(text)) {
  wait_look::ApplyFlatLook(*this);
  OnMessage(kProgressMessage, [this](uintptr_t percent, intptr_t) {
    // The value is signed: a server's progress below zero is an empty bar, not a full one.
    const intptr_t value = static_cast<intptr_t>(percent);
    if (auto* bar = GetControl<ui::ProgressBar>(kProgressId)) {
      // The clamp works on the wide signed value before it is narrowed to int: -5 gives 0 and 250
      // gives 100.
      bar->SetPos(static_cast<int>(std::clamp<intptr_t>(value, 0, 100)));
    }
    return 0;
  });
  OnMessage(kFinishedMessage, [this](uintptr_t, intptr_t) {
    // The close is posted, so the dialog ends later in OnClose, where the handle is cleared first,
    // and not inside this handler.
    Post(ui::msg::kClose);
    return 0;
  });
  OnMessage(kTextChangedMessage, [this](uintptr_t, intptr_t) {
    RenderText();
    return 0;
  });
}

CommonProgressWatcher::~CommonProgressWatcher() = default;

// Only stores the text; the control changes when kTextChangedMessage reaches RenderText, or when
// the dialog opens.
void CommonProgressWatcher::SetText(const std::string& text) {
  std::lock_guard<std::mutex> hold(textLock_);
  text_ = text;
}

std::string CommonProgressWatcher::GetMarkup() const {
  auto* markup = GetControl<MarkupStatic>(kTextId);
  return markup != nullptr ? markup->GetMarkupText() : std::string();
}

bool CommonProgressWatcher::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  auto* bar = GetControl<ui::ProgressBar>(kProgressId);
  auto* picture = GetControl<PictureEx>(kPictureId);
  auto* markup = GetControl<MarkupStatic>(kTextId);
  if (bar != nullptr) {
    bar->SetRange(0, 99);
    bar->SetPos(0);
  }
  if (mode_ == kModeBar) {
    if (picture != nullptr) picture->Show(false);
    if (bar != nullptr) bar->Show(true);
  } else {
    if (bar != nullptr) bar->Show(false);
    if (picture != nullptr) {
      ui::Rect place = picture->GetRect();
      place.top += kPictureDrop;
      place.bottom += kPictureDrop;
      picture->Move(place);
      picture->Show(true);
      picture->LoadFromResource(PictureEx::kBusyAnimation, PictureEx::kGifResourceType);
      // Read after the load, because the text is shifted by the width of the picture.
      const int width = picture->GetSize().width;
      if (markup != nullptr) {
        ui::Rect text = markup->GetRect();
        text.left += width + kTextGap;
        text.top += kTextDrop;
        text.bottom += kTextDrop;
        // With a picture 40 wide, a text from 10 to 360 becomes 60 to 320. The maximum keeps a
        // wide picture from pushing the right edge past the left one.
        text.right = std::max(text.left, text.right - width);
        markup->Move(text);
      }
      picture->Draw();
    }
  }
  // Published before the session resumes, so that work starting then finds a window to send its
  // messages to. Until here GetWindowHandle returns 0.
  window_ = handle();
  RenderText();
  if (SharedPtr<TaskManagerSession> session = GetTaskManager().GetCurrentSession();
      session.Get() != nullptr) {
    session->ResumeWorker();
  }
  return true;
}

void CommonProgressWatcher::OnCancel() {
  // Without this a poll for an operation that never ends held the console for its whole limit.
  if (SharedPtr<TaskManagerSession> session = GetTaskManager().GetCurrentSession();
      session.Get() != nullptr) {
    // The dialog stays open here and closes on kFinishedMessage; without a current session,
    // cancelling does nothing.
    session->Cancel();
  }
}

void CommonProgressWatcher::OnClose() {
  window_ = 0;
  EndDialog(ui::id::kCancel);
}

void CommonProgressWatcher::RenderText() {
  auto* markup = GetControl<MarkupStatic>(kTextId);
  if (markup == nullptr) return;
  std::string text;
  {
    // Held for the copy alone, so a thread in SetText does not wait for the rendering.
    std::lock_guard<std::mutex> hold(textLock_);
    text = text_;
  }
  const std::string font = GetConfigurationManager().GetViewOptions().GetFontName();
  // The font name lands inside a quoted attribute, where an unescaped apostrophe would end the
  // value early.
  markup->SetMarkupText("<TextBlock HorizontalAlignment='" +
                        std::string(mode_ == kModeBar ? "Center" : "Left") +
                        "' FontSize='12' FontFamily='" + ui::markup::EscapeText(font) +
                        "' VerticalAlignment='Center'>" + wait_look::MarkupLines(text) + "</TextBlock>");
}

void InstallCommonProgressWatcher() {
  SetTaskProgressDialogFactory([](int mode, ui::Window* parent) {
    return std::make_unique<CommonProgressWatcher>(mode, parent, std::string());
  });
}
