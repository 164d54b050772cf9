#pragma once

// Pointer input as a user gives it, for tests: presses, moves and releases reach the widget
// under the point (the window's own or one of its children's) through the toolkit's normal
// event path.

#include "platform/ui/window/geometry.h"

namespace ui {
class Window;
}

namespace ui::testing {

enum class MouseButton { kLeft, kRight };

// Points are in the window's client pixels. UI thread.
void MouseDown(Window& window, Point p, MouseButton button = MouseButton::kLeft);
// A move with the left button held while `dragging`, else with no button.
void MouseMove(Window& window, Point p, bool dragging = false);
void MouseUp(Window& window, Point p, MouseButton button = MouseButton::kLeft);
// The pointer leaves the window (its own widget).
void MouseLeave(Window& window);
// A press and a release at the same point.
void Click(Window& window, Point p, MouseButton button = MouseButton::kLeft);

}  // namespace ui::testing
