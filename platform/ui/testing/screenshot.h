#pragma once

// Screenshots of windows, for tests and for looking at what a window shows.

#include <string_view>

namespace ui {
class Window;
}

namespace ui::testing {

// Renders the window (with its children) as it is now into a PNG file; false when the window
// has no widget or the file cannot be written. UI thread.
bool SaveScreenshot(const Window& window, std::string_view png_path);

}  // namespace ui::testing
