#pragma once

// Keyboard input as a user types it, for tests: the keys reach the window's widget (or the
// child of it that has the focus) through the toolkit's normal event path.

#include <string_view>

namespace ui {
class Window;
}

namespace ui::testing {

enum class Key {
  kEnter, kEscape, kBackspace, kTab, kUp, kDown, kPaste, kF1, kF5, kInsert, kDelete, kMenu,
  kHome, kEnd, kPageUp, kPageDown,
};

// Types each character of `text` (UTF-8) into the window. UI thread.
void TypeText(Window& window, std::string_view text);
// Presses one key (kPaste: the paste shortcut); `held`: a press that repeats a key held down.
void PressKey(Window& window, Key key, bool held = false);
// Presses one key with Ctrl held (kPaste: as PressKey).
void PressCtrlKey(Window& window, Key key);

// Shows the window's top-level window and makes it the active one, so that focus changes
// inside it happen (and are reported) as on a desktop. UI thread.
void Activate(Window& window);

}  // namespace ui::testing
