#pragma once

// Screenshots of windows, for tests and for looking at what a window shows.

#include <string>
#include <string_view>

namespace ui {
class Window;
}

namespace ui::testing {

// Renders the window (with its children) as it is now into a PNG file; false when the window
// has no widget or the file cannot be written. UI thread.
bool SaveScreenshot(const Window& window, std::string_view png_path);

// Where the UI layer's tests keep the screenshot `name` ("dialog/combo_closed": a PNG under the
// build tree's screenshots/ui folder); creates the folders on the way.
std::string ScreenshotPath(std::string_view name);

}  // namespace ui::testing
