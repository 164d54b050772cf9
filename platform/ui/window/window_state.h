#pragma once

// A top-level window's show state: normal, minimised, maximised or full screen, and the notice
// its window procedure gets when that changes.

#include "platform/ui/window/geometry.h"
#include "platform/ui/window/messages.h"

namespace ui {

class Window;

// The wparam of msg::kSize: why the size changed. A window that is minimised gets msg::kSize
// with kMinimized (and the size it keeps); coming back it gets kRestored or kMaximized.
namespace size_kind {
inline constexpr uintptr_t kRestored = 0;
inline constexpr uintptr_t kMinimized = 1;
inline constexpr uintptr_t kMaximized = 2;
}  // namespace size_kind

enum class ShowState { kNormal, kMinimized, kMaximized, kFullScreen };

// The state of the window's top-level window; kNormal before the window exists. UI thread.
ShowState GetShowState(const Window& window);

// Each works on a top-level window that exists, and does nothing otherwise. Restore brings a
// minimised window back to the state it had (maximised stays maximised), a maximised one to
// its normal placement. UI thread.
void Minimize(Window& window);
void Maximize(Window& window);
void Restore(Window& window);

// Full screen: the window loses its caption and frame and covers the whole screen nearest to
// it; off puts back its frame, its placement and, when it had been maximised, the maximised
// state. False (and nothing changes) when the window is not a top-level one or already is in
// the state asked for. UI thread.
bool SetFullScreen(Window& window, bool on);

// Whether the top-level window shows its caption and frame (false in full screen and for
// windows made without kCaption); false for a child window or before the window exists.
bool HasCaption(const Window& window);
// The rectangle, in screen coordinates, of the screen nearest to the window: the one full
// screen covers. Empty before the window exists.
Rect NearestScreenRect(const Window& window);

}  // namespace ui
