#pragma once

#include <string>
#include <string_view>

// The desktop session a process belongs to, as the platform's logon sessions part one user's
// programs by the desktop they show on: the same user on another display is another session,
// with its own "Local\" named objects (named_objects.h, named_mutex.h) and its own findable
// windows. A process's display is the X display its windows go to (DISPLAY, with ":0", ":0.0"
// and "unix:0" the same display), else the Wayland display (WAYLAND_DISPLAY), else none. The
// variables are read on every call. Any thread.
namespace os {

// The display's name as above ("x:0", "xlocalhost:10", "wwayland-0"), or "none".
std::string DesktopSessionName();

// DesktopSessionName as one folder name of at most 24 bytes: a name of letters, digits and
// ".:-_" of that length stands as it is; any other becomes "h" and the 16 hexadecimal digits of
// a 64-bit hash of it (so a display's odd name can neither reach outside the folder nor pass
// the limits of a file name or a socket's path).
std::string DesktopSessionKey();

// The same for a given display text (DISPLAY's form) and Wayland display; for the tests.
std::string DesktopSessionKeyOf(std::string_view x_display, std::string_view wayland_display);

}  // namespace os
