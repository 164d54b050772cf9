#pragma once

// The platform's font for message texts, which dialogs built at run time give their controls.

#include "platform/ui/window/window.h"

namespace ui {

// The platform's message font: read once, on the first call (which needs the application
// running), and the same object for the rest of the process. UI thread.
const Window::TextFont& MessageFont();

}  // namespace ui
