#include "foundation/xml/decimal_text.h"

#include <limits>

namespace xml::detail {
namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The sign and the magnitude of the leading number, the magnitude saturated at `limit`.
struct Leading {
  bool negative = false;
  uint64_t magnitude = 0;
  bool overflow = false;
};

Leading ReadLeading(std::string_view text, uint64_t limit) {
  Leading result;
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    result.negative = text[i] == '-';
    ++i;
  }
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    if (result.overflow || result.magnitude > (limit - digit) / 10) {
      result.overflow = true;
      result.magnitude = limit;
    } else {
      result.magnitude = result.magnitude * 10 + digit;
    }
  }
  return result;
}

template <class Signed>
Signed ToSigned(std::string_view text) {
  using Limits = std::numeric_limits<Signed>;
  const uint64_t maxMagnitude = static_cast<uint64_t>(Limits::max()) + 1;  // |min|
  const Leading leading = ReadLeading(text, maxMagnitude);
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
  const Leading leading = ReadLeading(text, kMax + 1);
  if (leading.magnitude > kMax) return static_cast<uint32_t>(kMax);
  const auto value = static_cast<uint32_t>(leading.magnitude);
  return leading.negative ? static_cast<uint32_t>(0u - value) : value;
}

}  // namespace xml::detail
