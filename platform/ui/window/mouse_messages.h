#pragma once

// Pointer messages that a control passes on to its window procedure when it does not use the
// pointer itself. The numbers are the platform's; lparam: x | y << 16 in the window's client
// pixels (MakeParam).

#include <cstdint>

namespace ui::msg {

inline constexpr uint32_t kMouseMove = 0x0200;
inline constexpr uint32_t kLButtonDown = 0x0201;
inline constexpr uint32_t kLButtonUp = 0x0202;
inline constexpr uint32_t kRButtonDown = 0x0204;
inline constexpr uint32_t kRButtonUp = 0x0205;
// The pointer left the window (no position).
inline constexpr uint32_t kMouseLeave = 0x02A3;

}  // namespace ui::msg
