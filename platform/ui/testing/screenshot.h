#pragma once

// Screenshots of windows, for tests and for looking at what a window shows.

#include <string>
#include <string_view>

#include "platform/ui/window/color.h"
#include "platform/ui/window/geometry.h"

namespace ui {
class Window;
}

namespace ui::testing {

// Renders the window (with its children) as it is now into a PNG file; false when the window
// has no widget or the file cannot be written. UI thread.
bool SaveScreenshot(const Window& window, std::string_view png_path);

// Opens menu `index` of the menu bar of `frame` (a main window) as a press on its title does,
// renders the open menu, a window of its own, into a PNG file and closes the menu again; false
// when the frame has no such menu or the file cannot be written. UI thread.
bool SaveMenuBarPopupScreenshot(const Window& frame, int index, std::string_view png_path);

// The colour of one pixel of the window as it is drawn now (its children included); black
// when the window has no widget or the point lies outside it. UI thread.
Color PixelAt(const Window& window, Point p);

// Where the UI layer's tests keep the screenshot `name` ("dialog/combo_closed": a PNG under the
// build tree's screenshots/ui folder); creates the folders on the way.
std::string ScreenshotPath(std::string_view name);
// Where any layer's tests keep the screenshot `name` of `area`: build/screenshots/<area>/<name>.png;
// creates the folders on the way.
std::string ScreenshotPath(std::string_view area, std::string_view name);

}  // namespace ui::testing
