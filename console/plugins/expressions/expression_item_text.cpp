/*
 * Evaluates literal text and size tokens. A size is split into a two-character unit and a leading
 * number, which is then scaled to bytes with overflow checked at both steps.
 */
#include "console/plugins/expressions/expression_item_text.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace {

struct SizeUnit {
  const char* suffix;
  int shift;          // the unit is 2^shift bytes
  bool thirtyTwoBit;  // the number must fit 32 bits
};
constexpr SizeUnit kSizeUnits[] = {{"MB", 20, true}, {"GB", 30, false}, {"TB", 40, false}};

// The leading decimal number after blanks, with an optional sign; 0 without digits. Empty when
// it leaves the signed range of `thirtyTwoBit` or 64 bits.
std::optional<int64_t> LeadingNumber(std::string_view text, bool thirtyTwoBit) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // The sign is consumed either way, but a minus alone sets the flag.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const uint64_t limit = thirtyTwoBit ? uint64_t{std::numeric_limits<int32_t>::max()}
                                      : uint64_t{std::numeric_limits<int64_t>::max()};
  uint64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const uint64_t digit = uint64_t(text[i] - '0');
    // Tests before multiplying, so magnitude cannot wrap. It admits limit + 1, the size of the
    // lowest negative value: in 32 bits, 214748364 followed by 8 passes, followed by 9 fails.
    if (magnitude > (limit + 1 - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  // Without a minus sign the extra value is refused: -2147483648 fits 32 bits, 2147483648 does
  // not.
  if (magnitude > limit + (negative ? 1 : 0)) return std::nullopt;
  return negative ? int64_t(0 - magnitude) : int64_t(magnitude);
}

}  // namespace

std::string ExpressionItemText::Evaluate(IWizardExecutionContext*,
                                         const ILanguageDataProvider*) const {
  return GetText();
}

std::string ExpressionItemSize::Evaluate(IWizardExecutionContext* context,
                                         const ILanguageDataProvider*) const {
  const std::string& body = GetText();
  // The length check keeps the subtraction of 2 below from wrapping around.
  if (context == nullptr || body.size() < 2) return {};
  const std::string_view suffix = std::string_view(body).substr(body.size() - 2);
  for (const SizeUnit& unit : kSizeUnits) {
    if (suffix != unit.suffix) continue;
    const auto number = LeadingNumber(std::string_view(body).substr(0, body.size() - 2),
                                      unit.thirtyTwoBit);
    int64_t bytes = 0;
    // "2 MB" gives 2 * 1048576 = 2097152. "8388608 TB" would be 2^63, one past the signed maximum,
    // and gives empty text.
    if (!number || __builtin_mul_overflow(*number, int64_t{1} << unit.shift, &bytes)) return {};
    return std::to_string(bytes);
  }
  return {};
}
