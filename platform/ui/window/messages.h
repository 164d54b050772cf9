#pragma once

// Window message numbers and the records that travel with them. The numbers are the ones the
// console's code dispatches by, so they stay as the platform numbered them; the names are ours.

#include <cstdint>

namespace ui {

class Window;
using WindowHandle = uint64_t;  // 0 names no window

namespace msg {
inline constexpr uint32_t kCreate = 0x0001;
inline constexpr uint32_t kDestroy = 0x0002;
inline constexpr uint32_t kSize = 0x0005;       // wparam: size_kind (window_state.h), lparam: width | height << 16
inline constexpr uint32_t kSetFocus = 0x0007;
inline constexpr uint32_t kKillFocus = 0x0008;
inline constexpr uint32_t kEnable = 0x000A;     // wparam: 1 enabled, 0 disabled (the window itself)
inline constexpr uint32_t kClose = 0x0010;
inline constexpr uint32_t kShowWindow = 0x0018;  // wparam: 1 shown, 0 hidden
inline constexpr uint32_t kDrawItem = 0x002B;    // wparam: control id, lparam: DrawItemInfo*
inline constexpr uint32_t kMeasureItem = 0x002C; // wparam: control id, lparam: MeasureItemInfo*
inline constexpr uint32_t kDeleteItem = 0x002D;  // wparam: control id, lparam: DeleteItemInfo*
inline constexpr uint32_t kCopyData = 0x004A;    // wparam: sender handle, lparam: const CopyData*
inline constexpr uint32_t kNotify = 0x004E;      // wparam: control id, lparam: NotifyHeader*
inline constexpr uint32_t kHelp = 0x0053;
inline constexpr uint32_t kChar = 0x0102;
inline constexpr uint32_t kInitDialog = 0x0110;
inline constexpr uint32_t kCommand = 0x0111;     // wparam: id | code << 16, lparam: control handle
inline constexpr uint32_t kSysCommand = 0x0112;  // wparam: the window menu command
inline constexpr uint32_t kTimer = 0x0113;       // wparam: timer id
inline constexpr uint32_t kHScroll = 0x0114;     // wparam: code | position << 16, lparam: control
inline constexpr uint32_t kVScroll = 0x0115;
inline constexpr uint32_t kPaste = 0x0302;
inline constexpr uint32_t kUser = 0x0400;        // first number private to a window class
inline constexpr uint32_t kApp = 0x8000;         // first number private to the program
}  // namespace msg

// Standard command ids of dialog buttons, also the results of modal dialogs and message boxes.
namespace id {
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kAbort = 3;
inline constexpr int kRetry = 4;
inline constexpr int kIgnore = 5;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
inline constexpr int kClose = 8;
inline constexpr int kHelp = 9;
inline constexpr int kHelpCommand = 57670;  // the help command that sheets and frames route
}  // namespace id

// Builds and splits the two 16-bit halves of a message parameter.
constexpr uintptr_t MakeParam(int low, int high) {
  return (static_cast<uintptr_t>(static_cast<uint16_t>(low))) |
         (static_cast<uintptr_t>(static_cast<uint16_t>(high)) << 16);
}
constexpr int LowPart(uintptr_t value) { return static_cast<int>(value & 0xFFFF); }
constexpr int HighPart(uintptr_t value) { return static_cast<int>((value >> 16) & 0xFFFF); }

// The head of every notification record a control sends its parent with msg::kNotify. The
// code is signed, as the platform's notification codes are.
struct NotifyHeader {
  WindowHandle from = 0;
  int id_from = 0;
  int code = 0;
};

// Data handed to another window with msg::kCopyData (sent, never posted: the data stays the
// sender's and is only valid during the call).
struct CopyData {
  uintptr_t kind = 0;
  uint32_t size = 0;
  const void* data = nullptr;
};

}  // namespace ui
