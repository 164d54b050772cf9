#pragma once

// Opening documents and links with the desktop's own handler, as the platform's "open" verb
// does; tests put a recorder in its place.

#include <functional>
#include <string>
#include <string_view>

namespace ui {

// Opens a URL ("https://...", "mailto:...") or a local path. Returns whether the handler took
// it. Any thread (the desktop call itself runs on the UI thread).
using DesktopOpener = std::function<bool(const std::string& target)>;
bool OpenWithDesktop(std::string_view target);

// Installs `opener` in place of the desktop's handler (an empty one restores it) and returns
// the previous one. For tests, which record what would have been opened.
DesktopOpener SetDesktopOpener(DesktopOpener opener);

}  // namespace ui
