#pragma once

// How a list's column header is drawn.

#include <cstdint>

namespace ui {

// kFlat is the kit's own look (nothing added); kExplorer draws plain white sections split by thin
// light lines, lit under the pointer; kThemed draws the sections as a soft blue band with a
// darker bottom edge, the look of the console's themed lists.
enum class HeaderStyle : uint8_t { kFlat, kExplorer, kThemed };

}  // namespace ui
