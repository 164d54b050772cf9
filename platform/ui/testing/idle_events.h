#pragma once

// Whether the UI thread goes idle: the events that reach a window while the thread handles what
// is pending. A window that changes nothing when nothing happens gets none, so its event loop
// blocks until something does.

#include "platform/ui/window/window.h"

namespace ui::testing {

// UI thread: runs `passes` turns of the event loop, each as far as the loop's wait for more
// (where an idle loop tells its windows the thread has nothing more to do) and on at once, and
// returns the number of events that reached the widget of
// `window` or any widget inside it meanwhile, timer events aside (a window's timers run on
// their own clock, not because the loop turned).
int EventsReachingOverPasses(const Window& window, int passes);

}  // namespace ui::testing
