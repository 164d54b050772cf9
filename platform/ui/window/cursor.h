#pragma once

// The pointer's shape over a window.

namespace ui {

class Window;

enum class CursorShape { kArrow, kHand, kHelp, kSizeWestEast };

// Sets the shape the pointer takes over `window` (which must exist); nothing without a window.
// UI thread.
void SetCursorShape(Window& window, CursorShape shape);
// The shape set last; kArrow when none was set or the window does not exist.
CursorShape GetCursorShape(const Window& window);

}  // namespace ui
