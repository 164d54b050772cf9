/*
 * Turns text into numbers, bytes, flags and runs, and joins path parts, in functions that do not
 * call one another. Failure shows differently in each: a default value, false with the output
 * untouched, or errno beside a short count. HexTextToBytes does not clear errno on success, so a
 * caller that tests it has to reset it first.
 */
#include "mirror_plugin/runtime/text_functions.h"

#include <strings.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mirror_plugin/runtime/errno_values.h"
#include "platform/os/hex_digits.h"
#include "platform/os/thread.h"

namespace duplane {

// Only an unsigned leading 0 selects octal or hexadecimal, so "-0x1F" is read as decimal and gives
// 0. The 64-bit result is narrowed to 32 bits: "4294967295" gives -1.
int32_t ParseNumber(const char* text) {
  if (text == nullptr) return 0;
  if (text[0] == '0') {
    const char next = text[1];
    if (next < '0') return 0;
    if (next <= '7') return static_cast<int32_t>(std::strtoll(text, nullptr, 8));
    if (next == 'x' || next == 'X') return static_cast<int32_t>(std::strtoll(text, nullptr, 16));
    return 0;
  }
  return static_cast<int32_t>(std::strtoll(text, nullptr, 10));
}

bool ParseLeadingDecimal(std::string_view text, uint64_t limit, uint64_t* value,
                         size_t* digits) {
  uint64_t result = 0;
  size_t count = 0;
  for (; count < text.size() && text[count] >= '0' && text[count] <= '9'; ++count) {
    const uint64_t digit = static_cast<uint64_t>(text[count] - '0');
    // Tests before multiplying, so the sum can neither pass the limit nor wrap; digit > limit
    // comes first because limit - digit is unsigned. With limit 255, "255" passes at its last
    // digit (25 against 250 / 10 = 25), while "256" fails (25 against 249 / 10 = 24).
    if (digit > limit || result > (limit - digit) / 10) return false;
    result = result * 10 + digit;
  }
  *value = result;
  if (digits != nullptr) *digits = count;
  return true;
}

char* AppendPathComponent(char* path, size_t capacity, const char* name) {
  if (capacity == 0) return path;
  // The search stops at capacity - 1, so a path without a terminator is cut there, and snprintf
  // below still has at least one byte for its own terminator.
  size_t length = strnlen(path, capacity - 1);
  path[length] = '\0';
  if (length != 0 && path[length - 1] != '\\' && length + 1 < capacity) {
    path[length++] = '\\';
    path[length] = '\0';
  }
  std::snprintf(path + length, capacity - length, "%s", name != nullptr ? name : "");
  return path;
}

size_t HexToBytes(const char* hex, uint8_t* out) {
  constexpr size_t kMaxBytes = 8;
  size_t count = 0;
  auto value = [](char c) {
    const int digit = os::HexDigitValue(c);
    // Clearing bit 5 turns 'a' into 'A'. A character such as 'g' gives 71 - 55 = 16, so "gg" sums
    // to 272 and is stored as 16.
    return digit >= 0 ? digit : (c & ~0x20) - 55;
  };
  for (; count < kMaxBytes && hex[0] != '\0' && hex[1] != '\0'; hex += 2) {
    out[count++] = static_cast<uint8_t>(value(hex[0]) * 16 + value(hex[1]));
  }
  return count;
}

bool IsThreadRunning(const os::Thread* thread) {
  if (thread == nullptr) return false;
  const auto code = thread->ExitCode();
  return code.has_value() && *code == os::kStillActive;
}

// A result of 64 or more tells the caller that the text was cut; a negative one, that formatting
// failed.
int FormatShort(char (&buffer)[kShortTextSize], const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int written = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  return written;
}

bool ParseBoolText(const char* text) {
  if (text == nullptr) return false;
  for (const char* yes : {"true", "yes", "on", "1"}) {
    if (strcasecmp(text, yes) == 0) return true;
  }
  return false;
}

size_t HexTextToBytes(const char* text, size_t length, uint8_t (&out)[kHexTextBytes]) {
  std::memset(out, 0, sizeof out);
  if (text == nullptr) length = 0;
  // The prefix goes before the size check, so "0x" followed by 32 digits still fits.
  if (length >= 2 && (text[1] == 'x' || text[1] == 'X')) {
    if (text[0] != '0') {
      errno = errno_value::kIllegalSequence;
      return 0;
    }
    text += 2;
    length -= 2;
  }
  if (length > 2 * kHexTextBytes) {
    errno = errno_value::kArgumentTooBig;
    return 0;
  }
  // With an odd count the first digit stands alone as the low half of the first byte.
  size_t produced = 0;
  // "abc" starts on a low half: 0x0A, then 0xB0 completed to 0xBC, two bytes in all. A high half
  // without its partner is not counted in produced.
  bool low_half = length % 2 == 1;
  for (size_t i = 0; i < length; ++i) {
    const int digit = os::HexDigitValue(text[i]);
    if (digit < 0) {
      errno = errno_value::kIllegalSequence;
      return produced;
    }
    if (low_half) {
      out[produced++] |= static_cast<uint8_t>(digit);
    } else {
      out[produced] = static_cast<uint8_t>(digit << 4);
    }
    low_half = !low_half;
  }
  return produced;
}

// Adjacent or trailing separators give empty runs: "a,,b" splits into "a", "" and "b".
std::vector<std::string> SplitText(std::string_view text, char separator) {
  std::vector<std::string> runs;
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::string_view::npos;
       at = text.find(separator, start)) {
    runs.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
  runs.emplace_back(text.substr(start));
  return runs;
}

}  // namespace duplane
