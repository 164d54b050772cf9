#pragma once

// The one font the network-boot page's node dialogs give the controls they make at run time.

#include "platform/ui/window/window.h"

// The console's shared message font: the platform's, read on the first call and never replaced.
// UI thread.
const ui::Window::TextFont& GetMessageFont();
