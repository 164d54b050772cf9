/*
 * Screens typed characters and pasted text before the base edit control sees them. WindowProc
 * hands both kinds of message to their own handlers, which either return 0, so the message goes no
 * further, or pass it on to ui::Edit::WindowProc. Both handlers share one balloon: they attach it
 * to the box first, then show it with a reason or hide it once the input is accepted.
 */
#include "console/pages/controls/console_edit_tool_tip.h"

#include <string_view>

#include "console/pages/controls/console_balloon_tool_tip.h"
#include "console/services/localization/localization_manager.h"
#include "foundation/text/unicode_text.h"
#include "platform/ui/desktop/clipboard.h"

namespace {

constexpr std::u16string_view kFolderNameRefused = u"\\/:*?\"<>|&";
constexpr std::u16string_view kSpecialRefused = u"!@#$%^&*()+}{][";
// What the folder-name balloon lists (the quote is refused too, but not shown).
constexpr const char* kFolderNameSymbols = "\\ / : * ? < > | &";
constexpr char16_t kBackspace = 8;

bool HoldsAnyOf(const std::u16string& text, std::u16string_view refused) {
  return text.find_first_of(refused) != std::u16string::npos;
}

// Code points above 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper
// bits 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
std::u16string AsUtf16(char32_t c) {
  if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
  c -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
}

}  // namespace

ConsoleEditToolTip::ConsoleEditToolTip(int kind) : balloon_(std::make_unique<ConsoleBalloonToolTip>()), kind_(kind) {}

// Both windows go while the members still exist, so a message that arrives during Destroy still
// finds a balloon object.
ConsoleEditToolTip::~ConsoleEditToolTip() {
  balloon_->Destroy();
  Destroy();
}

void ConsoleEditToolTip::SetMaxLength(int maximum, std::string message) {
  max_length_ = maximum;
  max_length_message_ = std::move(message);
}

// Empty text passes, and so does any text of a kind other than the two tested. The typed character
// is unused here; it is there for overrides.
bool ConsoleEditToolTip::IsInvalidText(const std::u16string& text, char32_t) const {
  if (!validation_enabled_) return false;
  if (kind_ == kFolderName) return HoldsAnyOf(text, kFolderNameRefused);
  if (kind_ == kPrintable) return special_chars_forbidden_ && HoldsAnyOf(text, kSpecialRefused);
  return false;
}

void ConsoleEditToolTip::ShowRefusal() {
  const LocalizationManager& texts = GetLocalizationManager();
  if (special_chars_forbidden_) {
    balloon_->SetTitle(texts.FormatText("IDS_ERR_MSG_NOT_VALID_PRINTABLE_CHARS", ""));
    balloon_->SetText(texts.GetText("IDS_ERR_MSG_NOT_VALID_PRINTABLE_CHARS_FRAM_A_Z"));
  } else {
    balloon_->SetTitle(texts.FormatText("IDS_ERR_MSG_NOT_VALID_FOLDER_NAME", ""));
    balloon_->SetText(kFolderNameSymbols);
  }
  balloon_->Show(kBalloonMilliseconds);
}

void ConsoleEditToolTip::ShowLengthMessage() {
  // The balloon is shared with ShowRefusal, whose title would otherwise stay above this message.
  balloon_->SetTitle("");
  balloon_->SetText(max_length_message_);
  balloon_->Show(kBalloonMilliseconds);
}

intptr_t ConsoleEditToolTip::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  switch (message) {
    case ui::msg::kChar:
      return OnChar(message, wparam, lparam);
    case ui::msg::kPaste:
      return OnPaste(message, wparam, lparam);
    case ui::msg::kKillFocus:
      balloon_->Hide();
      return ui::Edit::WindowProc(message, wparam, lparam);
    default:
      return ui::Edit::WindowProc(message, wparam, lparam);
  }
}

intptr_t ConsoleEditToolTip::OnChar(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  const auto typed = static_cast<char32_t>(wparam);
  balloon_->AttachTo(*this, "");
  // Tested before the length limit, so a full box can still be shortened.
  if (typed == kBackspace) {
    balloon_->Hide();
    return ui::Edit::WindowProc(message, wparam, lparam);
  }
  if (IsInvalidText(AsUtf16(typed), typed)) {
    ShowRefusal();
    return 0;
  }
  // Converted first because the limit counts UTF-16 units: "é" is two bytes in UTF-8 but one unit
  // here.
  if (max_length_ > 0 && static_cast<int>(Utf8ToWide(GetText()).size()) >= max_length_) {
    ShowLengthMessage();
    return 0;
  }
  balloon_->Hide();
  return ui::Edit::WindowProc(message, wparam, lparam);
}

intptr_t ConsoleEditToolTip::OnPaste(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  const std::u16string pasted = Utf8ToWide(ui::GetClipboardText());
  balloon_->AttachTo(*this, "");
  // One refused character rejects the whole paste; nothing is filtered out.
  if (IsInvalidText(pasted, kPasteCharacter)) {
    ShowRefusal();
    return 0;
  }
  const std::u16string current = Utf8ToWide(GetText());
  const auto length = static_cast<int>(current.size());
  if (max_length_ > 0 && length + static_cast<int>(pasted.size()) > max_length_) {
    // With a limit of 10, 8 units present and 5 pasted, room is 2. A text already at or over the
    // limit gets 0, since a negative difference would turn into a huge size_t.
    const size_t room = length >= max_length_ ? 0 : static_cast<size_t>(max_length_ - length);
    const std::u16string whole = current + pasted.substr(0, room);
    SetText(WideToUtf8(whole));
    const int caret = static_cast<int>(whole.size());
    SetSel(caret, caret);
    ShowLengthMessage();
    // The cut text is already in the box; passing the message on would paste a second time.
    return 0;
  }
  balloon_->Hide();
  return ui::Edit::WindowProc(message, wparam, lparam);
}
