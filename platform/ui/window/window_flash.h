#pragma once

// Flashing a window's caption and task bar entry to draw the user's eye to it.

#include <cstdint>

namespace ui {

class Window;

// Flashes the window `count` times, `interval_ms` apart: lit at once, dark one interval later,
// lit again the next, until it has been lit `count` times and ends dark. The intervals are
// window timers on the os clock. A new flash replaces one under way; a count below 1 stops it.
// Nothing happens before the window exists. UI thread.
void FlashWindow(Window& window, int count, uint32_t interval_ms);

// Whether the window's caption is lit now, and how many times the flash under way has still to
// light it (0 when none is under way).
bool IsFlashLit(const Window& window);
int FlashesLeft(const Window& window);

}  // namespace ui
