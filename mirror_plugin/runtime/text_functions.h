// Small text and number functions of the plug-in's runtime. All are pure functions of their
// arguments (errno excepted) and safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace os {
class Thread;
}

namespace duplane {

// A number in C notation: "0x1F" hexadecimal, "017" octal, "0" and "08" 0, anything else
// decimal with the C library's rules (leading blanks and a sign, stops at a non-digit); 0 for a
// null text.
int32_t ParseNumber(const char* text);

// The value of the decimal digits that begin `text` (0 when there are none), with their count
// in `*digits` when asked: false, with `*value` unchanged, when it exceeds `limit`.
bool ParseLeadingDecimal(std::string_view text, uint64_t limit, uint64_t* value,
                         size_t* digits = nullptr);

// Appends "\" (unless the path is empty or ends with one) and `name` to the zero-terminated
// `path`, never writing past `capacity` bytes (the result is cut there). Returns `path`.
char* AppendPathComponent(char* path, size_t capacity, const char* name);

// Pairs of hex characters into bytes, at most 8, stopping when fewer than two characters are
// left. Other characters are not refused (they give their code with bit 5 cleared minus 55).
// Returns the number of bytes written.
size_t HexToBytes(const char* hex, uint8_t* out);

// True when the thread exists and its exit code says it is still active.
bool IsThreadRunning(const os::Thread* thread);

// printf into a 64-byte buffer (cut to fit with its terminator); returns the formatted length.
inline constexpr size_t kShortTextSize = 64;
int FormatShort(char (&buffer)[kShortTextSize], const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// True for "true", "yes", "on" and "1" in any letter case.
bool ParseBoolText(const char* text);

// Hexadecimal text (an optional "0x") into up to 16 bytes of `out`, right-aligned in the
// zero-filled output: an odd count of digits puts the first digit in the low half of the first
// byte. Returns the bytes produced; errno EINVAL for a null output, EILSEQ for a non-digit (the
// bytes completed so far are returned), E2BIG when more than 16 bytes are given (0 returned).
inline constexpr size_t kHexTextBytes = 16;
size_t HexTextToBytes(const char* text, size_t length, uint8_t (&out)[kHexTextBytes]);

// The runs of `text` between the separators, in order (an empty text gives one empty run).
std::vector<std::string> SplitText(std::string_view text, char separator);

}  // namespace duplane
