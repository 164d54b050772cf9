#pragma once

#include <cstdint>
#include <string>

// Texts and codes of system errors. Pure functions; any thread; nothing throws.

// The system's message for the Windows error `code` followed by " (code: N)", or
// "An unknown system error occurred (code: N)." when the system has no message for it
// (N in decimal).
std::string GetSystemErrorText(uint32_t code);

// When `result` is 0 or a Windows error wrapped as a result code (high 16 bits 0x8007): sets
// `code` to the low 16 bits and returns true. Otherwise returns false and leaves `code` alone.
bool Win32ErrorFromHResult(uint32_t result, uint32_t& code);
