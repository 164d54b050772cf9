#include "console/controller/wait_dialog_short.h"

#include "platform/ui/dialog/template_registry.h"
#include "platform/ui/window/messages.h"

namespace {

constexpr const char* kTemplate = R"(<dialogs>
  <dialog id="335" width="208" height="48" font="MS Sans Serif" size="8" caption="">
    <control type="edit" id="1236" text="" x="36" y="14" width="165" height="27"
             style="multiline readonly center"/>
  </dialog>
</dialogs>)";

int RegisteredTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!ui::DialogTemplateRegistry::Instance().Contains(WaitDialogShort::kTemplateId)) {
      ui::DialogTemplateRegistry::Instance().LoadXml(kTemplate);
    }
  });
  return WaitDialogShort::kTemplateId;
}

}  // namespace

WaitDialogShort::WaitDialogShort(ui::Window* parent) : ui::Dialog(RegisteredTemplate(), parent) {}

WaitDialogShort::~WaitDialogShort() = default;

bool WaitDialogShort::Create(ui::Window* parent) {
  (void)parent;  // the parent was given at construction
  return CreateModeless();
}

int WaitDialogShort::BeginWait(const std::string& text) {
  bool nested = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    text_ = text;
    nested = nesting_ != 0;
    if (!nested) nesting_ = 1;
  }
  if (nested) {
    SetWaitText(text);
    return 0;
  }
  return DoModal();
}

void WaitDialogShort::EndWait(bool result, const std::string& text) {
  bool last = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (nesting_ > 0) --nesting_;
    last = nesting_ == 0;
    result_ = result;
    resultText_ = text;
  }
  const ui::WindowHandle window = window_.load();
  if (last && window != 0) ui::Window::Post(window, ui::msg::kClose);
}

void WaitDialogShort::SetWaitText(const std::string& text) {
  if (IsCreated()) SetDlgItemText(kTextId, text);
}

bool WaitDialogShort::GetWaitResult(bool& result, std::string& text) {
  std::lock_guard<std::mutex> hold(lock_);
  result = result_;
  text = resultText_;
  return window_.load() != 0;
}

bool WaitDialogShort::OnInitDialog() {
  const bool focus = ui::Dialog::OnInitDialog();
  std::string text;
  bool ended = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    text = text_;
    window_ = handle();
    ended = nesting_ == 0;
  }
  SetDlgItemText(kTextId, text);
  // The work ended before the window existed: its close found no window to go to.
  if (ended && IsModal()) EndDialog(ui::id::kCancel);
  return focus;
}

void WaitDialogShort::OnDestroy() {
  window_ = 0;
  ui::Dialog::OnDestroy();
}
