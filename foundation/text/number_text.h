#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Conversions between texts and numbers with the bounds, defaults and spellings that make the
// console's numbers parse and look the same everywhere. None of them throws; any thread may call
// them.
//
// Text to number: leading blanks are skipped, an optional sign is read (a minus only where the
// result is signed), and reading stops at the first character that is not a decimal digit. A text
// without digits gives 0.

// The leading number. The empty text gives `defaultValue`; a number above 2147483647 gives
// `defaultValue`, or 2147483647 when `defaultValue` is 0; a number below -2147483648 gives
// `defaultValue`, or -2147483648 when `defaultValue` is 0.
int32_t StrToInt(std::string_view text, int32_t defaultValue = 0);

// The leading number. The empty text and a number outside the signed 64-bit range give
// `defaultValue`.
int64_t StrToInt64(std::string_view text, int64_t defaultValue);

// The leading number; the empty text gives 0 and a number above the unsigned 64-bit range gives
// 18446744073709551615.
uint64_t StrToUInt64(std::string_view text);

// (high cut to 32 bits) << 32 | (low cut to 32 bits), each read as by StrToUInt64; 0 unless both
// texts are non-empty.
uint64_t ParseUInt64Pair(std::string_view lowText, std::string_view highText);

// "true", "1", "yes" give true and "false", "0", "no" give false, case ignored; the empty text and
// any other text give `defaultValue`.
bool ParseBool(std::string_view text, bool defaultValue);

// The leading number of a dialog-layout length; when it is not 0 and the text ends in "t" or "T"
// (a length in text lines) it is multiplied by 4 (Y) or 14 (X).
int32_t ParseLayoutValueY(std::string_view text);
int32_t ParseLayoutValueX(std::string_view text);

// Decimal texts, without group separators.
std::string IntToString(int32_t value);
std::string Int64ToString(int64_t value);
std::string UIntToString(uint32_t value);
std::string UInt64ToString(uint64_t value);

enum class BoolTextStyle {
  kDigits = 0,     // "1" / "0" (any style other than the two below)
  kTrueFalse = 1,  // "true" / "false"
  kYesNo = 2,      // "yes" / "no"
};
std::string BoolToString(bool value, BoolTextStyle style);

// Six upper-case hexadecimal digits of the low 24 bits, most significant first (the colour value
// 0x00BBGGRR gives "BBGGRR").
std::string IntToHex(uint32_t value);

// The user's decimal separator from the locale settings (LC_ALL, LC_NUMERIC, LANG), at most four
// characters; "." when the settings name no usable locale.
std::string GetDecimalSeparator();
