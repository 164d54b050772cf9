/*
 * Turns texts into bounded numbers and flags, and numbers and flags back into texts. The integer
 * readers share one digit scanner that reports sign, magnitude and overflow separately, so each
 * reader applies its own range and fallback. The pair and layout parsers build on those readers
 * and inherit their limits. Nothing is kept between calls; the decimal separator comes from a
 * temporary locale object that is freed before the function returns.
 */
#include "foundation/text/number_text.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdio>
#include <limits>

#include "foundation/values/text_compare.h"

namespace {

// The leading decimal number of a text: its sign, its magnitude and whether the magnitude went
// past what 64 bits hold.
struct LeadingNumber {
  bool negative = false;
  uint64_t magnitude = 0;
  // Once this is set, `magnitude` no longer holds the number that was read, so callers test the
  // flag before they use the magnitude.
  bool overflow = false;
};

LeadingNumber ReadLeadingNumber(std::string_view text, bool allowMinus) {
  LeadingNumber number;
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  // Without `allowMinus` a '-' is neither sign nor digit, so reading ends there and "-1" gives
  // magnitude 0.
  if (i < text.size() && (text[i] == '+' || (allowMinus && text[i] == '-'))) {
    number.negative = text[i] == '-';
    ++i;
  }
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    // Tested before multiplying, because unsigned arithmetic would wrap unnoticed. With
    // 1844674407370955161 read so far, a next digit 5 still fits, while 6 lowers the quotient to
    // 1844674407370955160 and sets the overflow flag.
    if (number.magnitude > (kMax - digit) / 10) {
      number.overflow = true;
    } else {
      number.magnitude = number.magnitude * 10 + digit;
    }
  }
  return number;
}

int32_t ParseLayoutValue(std::string_view text, int32_t lineFactor) {
  const int32_t value = StrToInt(text, 0);
  // The letter is looked for at the very end of the text, not right after the digits, so "3 t" is
  // scaled like "3t".
  if (value != 0 && !text.empty() && (text.back() == 't' || text.back() == 'T')) {
    return value * lineFactor;
  }
  return value;
}

}  // namespace

int32_t StrToInt(std::string_view text, int32_t defaultValue) {
  if (text.empty()) return defaultValue;
  const LeadingNumber number = ReadLeadingNumber(text, true);
  constexpr uint64_t kMaxPositive = std::numeric_limits<int32_t>::max();
  // The negative side reaches one further: 2147483648 is in range only behind a minus.
  constexpr uint64_t kMaxNegative = kMaxPositive + 1;
  if (!number.negative && (number.overflow || number.magnitude > kMaxPositive)) {
    return defaultValue != 0 ? defaultValue : std::numeric_limits<int32_t>::max();
  }
  if (number.negative && (number.overflow || number.magnitude > kMaxNegative)) {
    return defaultValue != 0 ? defaultValue : std::numeric_limits<int32_t>::min();
  }
  // Negated in 64 bits, because 2147483648 does not fit a positive int32_t.
  if (number.negative) return static_cast<int32_t>(-static_cast<int64_t>(number.magnitude));
  return static_cast<int32_t>(number.magnitude);
}

int64_t StrToInt64(std::string_view text, int64_t defaultValue) {
  if (text.empty()) return defaultValue;
  const LeadingNumber number = ReadLeadingNumber(text, true);
  constexpr uint64_t kMaxPositive = std::numeric_limits<int64_t>::max();
  if (number.overflow) return defaultValue;
  if (!number.negative) {
    return number.magnitude > kMaxPositive ? defaultValue : static_cast<int64_t>(number.magnitude);
  }
  if (number.magnitude > kMaxPositive + 1) return defaultValue;
  // Unsigned subtraction wraps to the two's complement bits, so a magnitude of 9223372036854775808
  // becomes the lowest int64_t without a signed overflow.
  return static_cast<int64_t>(0 - number.magnitude);
}

uint64_t StrToUInt64(std::string_view text) {
  const LeadingNumber number = ReadLeadingNumber(text, false);
  return number.overflow ? std::numeric_limits<uint64_t>::max() : number.magnitude;
}

uint64_t ParseUInt64Pair(std::string_view lowText, std::string_view highText) {
  if (lowText.empty() || highText.empty()) return 0;
  // The cut keeps extra bits of the low half out of the high half: "4294967297" (2^32 + 1)
  // contributes 1.
  const uint64_t low = StrToUInt64(lowText) & 0xFFFFFFFFu;
  const uint64_t high = StrToUInt64(highText) & 0xFFFFFFFFu;
  return (high << 32) | low;
}

bool ParseBool(std::string_view text, bool defaultValue) {
  for (const char* yes : {"true", "1", "yes"}) {
    if (EqualsIgnoringCase(text, yes)) return true;
  }
  for (const char* no : {"false", "0", "no"}) {
    if (EqualsIgnoringCase(text, no)) return false;
  }
  return defaultValue;
}

int32_t ParseLayoutValueY(std::string_view text) { return ParseLayoutValue(text, 4); }

int32_t ParseLayoutValueX(std::string_view text) { return ParseLayoutValue(text, 14); }

std::string IntToString(int32_t value) { return std::to_string(value); }

std::string Int64ToString(int64_t value) { return std::to_string(value); }

std::string UIntToString(uint32_t value) { return std::to_string(value); }

std::string UInt64ToString(uint64_t value) { return std::to_string(value); }

std::string BoolToString(bool value, BoolTextStyle style) {
  switch (style) {
    case BoolTextStyle::kTrueFalse:
      return value ? "true" : "false";
    case BoolTextStyle::kYesNo:
      return value ? "yes" : "no";
    default:
      return value ? "1" : "0";
  }
}

std::string IntToHex(uint32_t value) {
  char text[8];
  // The mask limits the output to six digits, which with the terminator fit the eight-byte buffer.
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(value & 0xFFFFFFu));
  return text;
}

std::string GetDecimalSeparator() {
  // The user's numeric settings (LC_ALL, LC_NUMERIC, LANG), read without changing the
  // process's own locale.
  std::string separator = ".";
  if (locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr))) {
    // The radix text may belong to the locale object, so it is copied into the string before the
    // object is freed.
    if (const char* radix = nl_langinfo_l(RADIXCHAR, user)) separator = radix;
    freelocale(user);
  }
  if (separator.size() > 4) separator.resize(4);
  return separator;
}
