#pragma once

// The start of the UI toolkit where there may be no display: a program started without one says
// so in one line and ends, instead of the toolkit's abort with its own texts.

#include <functional>
#include <string>

namespace ui::native {

// The line's text when neither a platform (QT_QPA_PLATFORM) nor a display (DISPLAY,
// WAYLAND_DISPLAY) is named.
inline constexpr char kNoDisplay[] = "no display: set DISPLAY or QT_QPA_PLATFORM";

// Runs `start`, which makes the toolkit's application. When no display is named, or the named
// one cannot be used (the toolkit's start fails for good), writes "PROGRAM: no display: ..." to
// standard error and ends the process with status 1 at once, without running exit handlers:
// the caller is half made. The toolkit's other messages of the start are passed on after it.
// UI thread, once.
void StartToolkitOrExit(const std::string& program, const std::function<void()>& start);

}  // namespace ui::native
