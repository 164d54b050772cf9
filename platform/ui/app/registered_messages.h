#pragma once

// Window message numbers that are handed out by name at run time, so that separate parts of a
// program agree on a message without a shared constant.

#include <cstdint>
#include <string_view>

namespace ui {

// The first and last numbers handed out; they lie above every fixed message number.
inline constexpr uint32_t kFirstRegisteredMessage = 0xC000;
inline constexpr uint32_t kLastRegisteredMessage = 0xFFFF;

// The message number registered under `name`: the same number for the same name (compared
// with case) for the rest of the process, a new one for a new name. Returns 0 for an empty
// name or when the range is used up. Thread-safe.
uint32_t RegisterWindowMessage(std::string_view name);

}  // namespace ui
