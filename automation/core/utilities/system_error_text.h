// The texts by which the automation library describes system errors to scripts.
#pragma once

#include <cstdint>
#include <string>

namespace lumivanex {

// The system's message for `code` as os::SystemErrorDescription gives it: carriage returns
// removed, trailing blanks, tabs and line feeds stripped, " (code: N)" appended and the whole cut
// at 4096 bytes, or "An unknown system error occurred (code: N)." when the system has none; N is
// the code as a signed 32-bit number, so 0xFFFFFFFF shows as -1. Any thread.
std::string GetSystemErrorText(uint32_t code);

}  // namespace lumivanex
