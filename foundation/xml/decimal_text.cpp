/*
 * Reads the leading number of a text in two steps: ReadLeading yields a sign and an unsigned
 * 64-bit magnitude, then each conversion applies its own range and sign rule. Keeping the two
 * apart lets the lowest signed value be reached without signed overflow. Nothing is reported for a
 * text without digits; its magnitude just stays 0.
 */
#include "foundation/xml/decimal_text.h"

#include <limits>

#include "foundation/text/number_text.h"

namespace xml::detail {
namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The sign and the magnitude of the leading number; the magnitude saturates at 2^64 - 1.
struct Leading {
  bool negative = false;
  uint64_t magnitude = 0;
};

Leading ReadLeading(std::string_view text) {
  Leading result;
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    result.negative = text[i] == '-';
    ++i;
  }
  // The digits must follow the sign directly.
  if (i < text.size() && IsDigit(text[i])) result.magnitude = StrToUInt64(text.substr(i));
  return result;
}

template <class Signed>
Signed ToSigned(std::string_view text) {
  using Limits = std::numeric_limits<Signed>;
  // For int32_t this is 2147483648: "-2147483648" reaches it and gives the minimum, "2147483648"
  // gives the maximum, and "2147483647" passes unchanged.
  const uint64_t maxMagnitude = static_cast<uint64_t>(Limits::max()) + 1;  // |min|
  const Leading leading = ReadLeading(text);
  if (leading.negative) {
    if (leading.magnitude >= maxMagnitude) return Limits::min();
    return static_cast<Signed>(-static_cast<int64_t>(leading.magnitude));
  }
  if (leading.magnitude >= maxMagnitude) return Limits::max();
  return static_cast<Signed>(leading.magnitude);
}

}  // namespace

int32_t DecimalToInt32(std::string_view text) { return ToSigned<int32_t>(text); }

int64_t DecimalToInt64(std::string_view text) { return ToSigned<int64_t>(text); }

uint32_t DecimalToUInt32(std::string_view text) {
  constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
  const Leading leading = ReadLeading(text);
  if (leading.magnitude > kMax) return static_cast<uint32_t>(kMax);
  const auto value = static_cast<uint32_t>(leading.magnitude);
  // "-1" becomes 4294967295 and "-4294967295" becomes 1; "-4294967296" was already caught by the
  // limit above, whatever its sign.
  return leading.negative ? static_cast<uint32_t>(0u - value) : value;
}

}  // namespace xml::detail
