#pragma once

// A window's look at the keys pressed in it before they reach the window that has the focus.

#include <cstdint>
#include <functional>

#include "platform/ui/window/messages.h"

namespace ui {

class Window;

// A key press on its way to `target` (the window with the focus): `key` is its virtual-key code
// (virtual_keys.h).
struct KeyPress {
  WindowHandle target = 0;
  uint32_t key = 0;
};

// While `window` is shown, every key press aimed anywhere in its top-level window (the window
// itself, its children, and the buttons of the sheet it is a page of) is first given to `hook`;
// a hook returning true eats it, false lets it go on as usual. A second call replaces the hook,
// an empty function removes it; the hook goes with the window. Nothing happens before the
// window exists. UI thread.
void SetKeyHook(Window& window, std::function<bool(const KeyPress&)> hook);

}  // namespace ui
