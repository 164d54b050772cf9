// The one reader of the numbers that control requests and device creation pairs carry. A value
// is taken only when it is the whole text and fits its field: digits alone (no blank, sign or
// other character before, inside or after them) whose value is at most the field's largest.
// Anything else is refused rather than read as a wrapped or partial number (a "%u" reading took
// 4294967396 as 100, "-1" as 4294967295 and "x" as 0). Pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>

namespace duplane {

enum class NumberNotation {
  kDecimal,  // digits 0-9 alone
  kC         // "0x" or "0X" and hexadecimal digits, "0" and octal digits, else decimal
};

// The value of `text` when it is a number of `notation` no larger than `largest`; nothing for a
// null or empty text and for any other text.
std::optional<uint64_t> ReadRequestNumber(const char* text, uint64_t largest,
                                          NumberNotation notation = NumberNotation::kDecimal);

// The same for the width of `Field`.
template <typename Field>
std::optional<Field> ReadRequestNumberAs(const char* text,
                                         NumberNotation notation = NumberNotation::kDecimal) {
  const std::optional<uint64_t> value = ReadRequestNumber(text, static_cast<Field>(~Field{}), notation);
  if (!value) return std::nullopt;
  return static_cast<Field>(*value);
}

}  // namespace duplane
