#pragma once

// The order in which Tab moves the focus through a window's controls.

#include <vector>

namespace ui {

class Window;

// Puts `windows` (children of one parent, in the order given) first in their parent's Tab
// order, before the controls that were there; nothing moves on the screen. Null entries and
// windows that do not exist are skipped. UI thread.
void PutFirstInTabOrder(const std::vector<Window*>& windows);

// The windows inside `parent` that Tab stops at, in Tab order (a control made of several parts
// counts once); empty before the window exists. UI thread.
std::vector<Window*> TabOrder(const Window& parent);

}  // namespace ui
