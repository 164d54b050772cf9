#pragma once

// Message boxes: a text, a caption, a set of buttons and an icon, answered with the id of the
// pressed button.

#include <cstdint>
#include <string_view>

namespace ui {

class Window;

// The type bits of a message box (the platform's numbers).
namespace mb {
inline constexpr uint32_t kOk = 0x0;
inline constexpr uint32_t kOkCancel = 0x1;
inline constexpr uint32_t kAbortRetryIgnore = 0x2;
inline constexpr uint32_t kYesNoCancel = 0x3;
inline constexpr uint32_t kYesNo = 0x4;
inline constexpr uint32_t kRetryCancel = 0x5;
inline constexpr uint32_t kButtonsMask = 0xF;
inline constexpr uint32_t kIconError = 0x10;
inline constexpr uint32_t kIconQuestion = 0x20;
inline constexpr uint32_t kIconWarning = 0x30;
inline constexpr uint32_t kIconInformation = 0x40;
inline constexpr uint32_t kIconMask = 0xF0;
inline constexpr uint32_t kDefaultButton2 = 0x100;
inline constexpr uint32_t kDefaultButton3 = 0x200;
inline constexpr uint32_t kDefaultMask = 0xF00;
}  // namespace mb

// Shows a modal message box owned by `owner` (null: the active window) and returns the
// pressed button's id (id::kOk, id::kCancel, id::kAbort, id::kRetry, id::kIgnore, id::kYes,
// id::kNo). Esc answers id::kCancel when the box has a Cancel button and id::kOk when OK is its
// only button; other boxes ignore it. An empty caption shows "Error". Any thread. It runs as a
// task dialog, so test scripts answer it like one.
int ShowMessageBox(Window* owner, std::string_view text, std::string_view caption, uint32_t type);

}  // namespace ui
