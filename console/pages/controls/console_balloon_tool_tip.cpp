/*
 * Places a balloon at an edit box's caret and takes it away again after a set time or on a click.
 */
#include "console/pages/controls/console_balloon_tool_tip.h"

#include "platform/ui/controls/edit.h"
#include "platform/ui/window/mouse_messages.h"

ConsoleBalloonToolTip::~ConsoleBalloonToolTip() { Destroy(); }

bool ConsoleBalloonToolTip::AttachTo(ui::Edit& edit, std::string_view text) {
  if (!IsCreated() && !CreateTip()) return false;
  SetTipText(text);
  const ui::Rect box = edit.GetScreenRect();
  const ui::Point caret = edit.GetCaretPos();
  // Screen coordinates: with the box at 100, 50 and the caret at 30, 3 the stem points to 132, 68.
  TrackPosition({box.left + caret.x + kCaretOffsetX, box.top + caret.y + kCaretOffsetY});
  return true;
}

void ConsoleBalloonToolTip::SetText(std::string_view text) { SetTipText(text); }

void ConsoleBalloonToolTip::Show(uint32_t milliseconds) {
  // Without an earlier successful AttachTo there is no window, and nothing is shown.
  if (!IsCreated()) return;
  TrackActivate(true);
  SetTimer(kHideTimer, milliseconds);
}

void ConsoleBalloonToolTip::Hide() {
  // The timer may still fire after a click has hidden the balloon; this check makes that harmless.
  if (IsCreated() && IsShown()) TrackActivate(false);
}

void ConsoleBalloonToolTip::OnTimer(uintptr_t timer_id) {
  if (timer_id == kHideTimer) {
    Hide();
    KillTimer(kHideTimer);
  }
  ui::BalloonTip::OnTimer(timer_id);
}

intptr_t ConsoleBalloonToolTip::WindowProc(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == ui::msg::kLButtonDown) Hide();
  return ui::BalloonTip::WindowProc(message, wparam, lparam);
}
