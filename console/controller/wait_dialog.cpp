#include "console/controller/wait_dialog.h"

#include <cstring>
#include <string_view>

#include "console/controller/wait_dialogs/wait_dlg.h"
#include "console/controller/wait_dialogs/wait_look.h"
#include "platform/os/text.h"
#include "platform/ui/controls/animated_picture.h"
#include "platform/ui/markup/markup_control.h"

namespace {

// Carries End from any thread to the dialog's own.
constexpr uint32_t kEndMessage = ui::msg::kUser + 102;
constexpr size_t kTextDataCharacters = WaitDialog::kTextDataBytes / 2;
// The cancel label's text, as its template gives it.
constexpr const char* kCancelLabelText = "Please wait...";

}  // namespace

WaitDialog::WaitDialog(const Layout& layout, std::string title, std::string text,
                       bool allowCancel, ui::Window* parent, std::mutex* textLock)
    : ui::Dialog((RegisterWaitDialogTemplate(), layout.templateId), parent),
      layout_(layout),
      title_(std::move(title)),
      text_(std::move(text)),
      allowCancel_(allowCancel),
      textLock_(textLock) {
  wait_look::ApplyFlatLook(*this);
  OnMessage(kEndMessage, [this](uintptr_t result, intptr_t) {
    EndDialog(static_cast<int>(result));
    return 0;
  });
}

WaitDialog::~WaitDialog() = default;

void WaitDialog::End(int result) {
  {
    std::lock_guard<std::mutex> hold(stateLock_);
    state_ = 1;
    endResult_ = result;
  }
  // Without a window yet, the dialog ends as it opens.
  Post(kEndMessage, static_cast<uintptr_t>(result));
}

std::string WaitDialog::GetWaitText() const {
  std::lock_guard<std::mutex> hold(*textLock_);
  return text_;
}

bool WaitDialog::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  if (layout_.animationId == wait_look::kBusyAnimation) {
    wait_look::StartBusyAnimation(GetControl<ui::AnimatedPicture>(layout_.pictureId));
  }
  SetText(title_);
  ShowDlgItem(layout_.cancelLabelId, false);
  ShowDlgItem(layout_.cancelButtonId, allowCancel_);
  EnableDlgItem(layout_.cancelButtonId, true);
  {
    std::lock_guard<std::mutex> hold(stateLock_);
    if (state_ != 0) {
      EndDialog(endResult_);
      return true;
    }
  }
  ShowText();
  return true;
}

void WaitDialog::ShowText() {
  const std::string text = GetWaitText();
  SetDlgItemText(layout_.textId, text);
  if (auto* markup = GetControl<ui::MarkupControl>(kMainTextId)) {
    markup->SetMarkupText(wait_look::WaitTextMarkup(text, true));
  }
}

bool WaitDialog::OnCommand(int id, int code, ui::Window* control) {
  if (id == layout_.cancelButtonId && id != ui::id::kCancel) {
    OnCancel();
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}

void WaitDialog::OnCancel() {
  ShowDlgItem(layout_.cancelLabelId, true);
  if (auto* label = GetControl<ui::MarkupControl>(layout_.cancelLabelId)) {
    // It lies over the lower part of the text line, which stays readable through it.
    label->SetTransparent(true);
    label->SetMarkupText(wait_look::WaitTextMarkup(kCancelLabelText));
  }
  EnableDlgItem(layout_.cancelButtonId, false);
  if (parent() != nullptr) ui::Window::SendNotify(parent()->handle(), kCancelNotification);
}

bool WaitDialog::OnCopyData(ui::WindowHandle, const ui::CopyData& data) {
  if (data.kind != kTextDataKind || data.size != kTextDataBytes || data.data == nullptr) return true;
  char16_t characters[kTextDataCharacters];
  {
    std::lock_guard<std::mutex> hold(*textLock_);
    std::memcpy(characters, data.data, kTextDataBytes);
  }
  size_t length = 0;
  while (length < kTextDataCharacters && characters[length] != u'\0') ++length;
  std::string text =
      os::Utf16ToUtf8(std::u16string_view(characters, length), os::InvalidText::kReplace).value_or("");
  {
    std::lock_guard<std::mutex> hold(*textLock_);
    text_ = std::move(text);
  }
  ShowText();
  return true;
}
