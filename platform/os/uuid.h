#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace os {

// A 128-bit universally unique identifier in the Windows text layout
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (optionally in braces). The bytes are kept in text order;
// WindowsBytes() gives the GUID memory layout, whose first three fields are little-endian. A plain
// value: copyable, comparable, safe to share between threads.
class Uuid {
 public:
  enum class Braces { kNone, kAround };
  enum class Case { kLower, kUpper };

  Uuid() = default;  // the nil identifier, all zeros

  // A random (version 4) identifier from the system's random source.
  static Uuid NewRandom();
  // Reads the text layout with or without braces, hex digits in either case; nothing for any other
  // text (wrong length, misplaced dashes, a lone brace, a non-hex digit).
  static std::optional<Uuid> Parse(std::string_view text);
  static Uuid FromBytes(const std::array<std::uint8_t, 16>& bytes);
  static Uuid FromWindowsBytes(const std::array<std::uint8_t, 16>& bytes);

  std::string ToString(Braces braces = Braces::kNone, Case letter_case = Case::kLower) const;
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
  std::array<std::uint8_t, 16> WindowsBytes() const;
  bool IsNil() const;

  friend auto operator<=>(const Uuid&, const Uuid&) = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace os
