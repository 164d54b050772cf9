// The automation library's icons: its icon resource numbers and the icon-theme names they are
// drawn from.
#pragma once

#include <cstdint>
#include <string_view>

namespace lumivanex {

// The theme name of icon `resource_id`; empty for a number the library has no icon of.
std::string_view LibraryIconName(uint32_t resource_id);

}  // namespace lumivanex
