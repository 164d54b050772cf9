#pragma once

#include <cstdint>

#include "platform/ui/images/image.h"

namespace os {
class DynamicLibrary;
}

// Where the console's branding resources (its application icons) come from. Any thread.

// The loaded resource library of the co-branding product when the product catalogue names one
// that brings it; null for the console's own module.
const os::DynamicLibrary* GetResourceModule();

// The icon `iconId` at the given size (its "N_<width>" picture, else its default one) from
// GetResourceModule's resources; a null picture when that module has none. Without a co-branding
// module an icon the console's resources lack comes from its icon set (ui::ResourceIcons), and
// the call is then the UI thread's.
ui::Image LoadAppIcon(uint32_t iconId, int width, int height);
