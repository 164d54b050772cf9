#pragma once

#include <cstdint>

// Posts `message` with zero parameters to the console's main frame window (the running front
// controller's main frame), when there is one; never sends, so a delivery thread never waits for
// the UI thread. False when there was no window to post to.
bool PostToConsoleMainFrame(uint32_t message);
