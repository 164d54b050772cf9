#pragma once

// A window's two icons: the big one (the task switcher, the window's own picture) and the small
// one (the title bar, the task bar entry).

#include "platform/ui/images/image.h"

namespace ui {

class Window;

enum class WindowIconSize { kBig, kSmall };

// Gives the window the icon of `size` and returns the icon it had (null when none). A null
// image takes the icon away. The window shows its big icon, or its small one while it has no
// big one. Nothing happens (and a null image is returned) before the window exists. UI thread.
Image SetWindowIcon(Window& window, WindowIconSize size, const Image& icon);

// The icon of `size` the window was given; null when none or before the window exists.
Image GetWindowIcon(const Window& window, WindowIconSize size);

}  // namespace ui
