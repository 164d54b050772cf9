#pragma once

#include <cstdint>

// How the backup model reaches the console's main frame window, which lives above it: the running
// front controller installs a poster while it runs (nullptr when it goes), and the model posts
// through it.
using MainFramePoster = bool (*)(uint32_t message);
void SetConsoleMainFramePoster(MainFramePoster poster);

// Posts `message` with zero parameters to the console's main frame window through the installed
// poster, when there is one; never sends, so a delivery thread never waits for the UI thread.
// False when there was no window to post to.
bool PostToConsoleMainFrame(uint32_t message);
