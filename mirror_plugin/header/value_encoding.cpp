/*
 * Converts the values of a header between their binary form and their text form. The functions
 * keep no state and throw nothing of their own: a parser given null or unusable text returns a
 * fallback such as zero, false, -1 or all ones. Number parsing reports overflow, and duration
 * parsing a bad format, through errno. Sizes are written as a number and a unit; the reducing
 * functions pick a unit that divides the size exactly, and UnitFactor gives the multiplier for the
 * way back.
 */
#include "mirror_plugin/header/value_encoding.h"

#include <arpa/inet.h>
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {
namespace {

// Twelve 30-day months make exactly one such year. ParseDuration uses the same lengths in hours,
// 8640 and 720, so both sides must change together.
constexpr uint32_t kSecondsPerYear = 31104000;  // 360 days
constexpr uint32_t kSecondsPerMonth = 2592000;  // 30 days
constexpr uint32_t kSecondsPerDay = 86400;

// The enum value doubles as the power of 1024: MB must be 2, GB 3, TB 4 and PB 5 to agree with
// UnitFactor.
int PowerOf(SizeUnit unit) { return static_cast<int>(unit); }

// Power 2 gives 1048576. Powers above 6 would shift past 64 bits.
uint64_t BinaryFactor(int power) { return uint64_t{1} << (10 * power); }

// Reads up to `digits` digits as a number within [low, high]; false (nothing consumed) otherwise.
bool ReadField(const char*& at, int digits, int low, int high, int* value) {
  int number = 0;
  int taken = 0;
  while (taken < digits && std::isdigit(static_cast<unsigned char>(at[taken]))) {
    number = number * 10 + (at[taken] - '0');
    ++taken;
  }
  if (taken == 0 || number < low || number > high) return false;
  at += taken;
  *value = number;
  return true;
}

}  // namespace

std::string FormatUnsigned(uint64_t value) { return std::to_string(value); }
std::string FormatSigned(int64_t value) { return std::to_string(value); }

// Base 0 lets the prefix decide: "0x10" is 16 and "010" is 8. Text after the number is ignored,
// and a leading minus wraps as strtoull defines it.
uint64_t ParseUnsigned(const char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  const int saved = errno;
  // Cleared so that a range error can be told from an old value. On success the caller's errno is
  // put back; on overflow the largest value is returned with errno set.
  errno = 0;
  const uint64_t value = std::strtoull(text, nullptr, 0);
  errno = errno == ERANGE ? errno_value::kRange : saved;
  return value;
}

// Works like ParseUnsigned, but overflow clamps to the smallest or largest signed value.
int64_t ParseSigned(const char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  const int saved = errno;
  errno = 0;
  const int64_t value = std::strtoll(text, nullptr, 0);
  errno = errno == ERANGE ? errno_value::kRange : saved;
  return value;
}

uint64_t CutUnsigned(uint64_t value, int bytes) {
  // Keeps the low bytes: 0x12345 cut to 2 gives 0x2345. Widths of 8 and more return early because
  // shifting by 64 bits is undefined.
  return bytes >= 8 ? value : value & ((uint64_t{1} << (8 * bytes)) - 1);
}

// Cuts and then extends the sign, so 200 cut to one byte becomes -56. Widths other than 1, 2 and 4
// leave the value as it is.
int64_t CutSigned(int64_t value, int bytes) {
  switch (bytes) {
    case 1:
      return static_cast<int8_t>(value);
    case 2:
      return static_cast<int16_t>(value);
    case 4:
      return static_cast<int32_t>(value);
    default:
      return value;
  }
}

const char* FormatBool(bool value) { return value ? "true" : "false"; }

bool ParseBool(const char* text) {
  if (text == nullptr) return false;
  if (strcasecmp(text, "true") == 0) return true;
  char* end = nullptr;
  const long long number = std::strtoll(text, &end, 0);
  // The pointer test rejects text without a leading number. Only 1 counts as true, so "2" is
  // false.
  return end != text && number == 1;
}

std::string FormatDateTime(const BrokenDownTime& time) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", time.tm_year + 1900,
                time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
  return text;
}

// Reads as far as the text is valid and leaves the remaining fields zero. "2026-13-04" sets
// tm_year to 126 and stops at the month.
BrokenDownTime ParseDateTime(const char* text) {
  BrokenDownTime time{};
  if (text == nullptr) return time;
  const char* at = text;
  int year = 0;
  // Any run of digits is the year.
  int taken = 0;
  // Nine digits at most keep the year within an int; a tenth digit then fails the test for '-'.
  while (std::isdigit(static_cast<unsigned char>(at[taken])) && taken < 9) {
    year = year * 10 + (at[taken] - '0');
    ++taken;
  }
  if (taken == 0) return time;
  at += taken;
  time.tm_year = year - 1900;
  struct Step {
    char literal;
    int low, high;
    int* field;
    int offset;
  };
  // Each step names the character before the field, its range and the shift to the stored form.
  // Months are stored from zero, hence -1.
  const Step steps[] = {{'-', 1, 12, &time.tm_mon, -1},
                        {'-', 1, 31, &time.tm_mday, 0},
                        {'T', 0, 23, &time.tm_hour, 0},
                        {':', 0, 59, &time.tm_min, 0},
                        {':', 0, 61, &time.tm_sec, 0}};
  for (const Step& step : steps) {
    if (*at != step.literal) break;
    const char* field = at + 1;
    int value = 0;
    if (!ReadField(field, 2, step.low, step.high, &value)) break;
    *step.field = value + step.offset;
    at = field;
  }
  return time;
}

// Splits off the largest unit first. 90061 gives P0Y0M1DT1H1M1S; zero parts are written too, since
// ParseDuration needs all six numbers.
std::string FormatDuration(uint32_t seconds) {
  const uint32_t years = seconds / kSecondsPerYear;
  seconds %= kSecondsPerYear;
  const uint32_t months = seconds / kSecondsPerMonth;
  seconds %= kSecondsPerMonth;
  const uint32_t days = seconds / kSecondsPerDay;
  seconds %= kSecondsPerDay;
  const uint32_t hours = seconds / 3600;
  seconds %= 3600;
  const uint32_t minutes = seconds / 60;
  char text[96];
  std::snprintf(text, sizeof text, "P%dY%dM%dDT%dH%dM%dS", int(years), int(months), int(days),
                int(hours), int(minutes), int(seconds % 60));
  return text;
}

uint32_t ParseDuration(const char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  int years, months, days, hours, minutes, seconds;
  if (std::sscanf(text, "P%dY%dM%dDT%dH%dM%dS", &years, &months, &days, &hours, &minutes,
                  &seconds) != 6) {
    // Zero is also a valid duration, so errno is what marks the failure. Null and empty text
    // return zero without touching it.
    errno = errno_value::kInvalid;
    return 0;
  }
  // Signed 32-bit arithmetic as the format's readers do, wrapping instead of overflowing.
  auto wrap = [](int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); };
  const int32_t total_hours =
      wrap(int64_t(hours) + int64_t(days) * 24 + int64_t(years) * 8640 + int64_t(months) * 720);
  const int32_t total_minutes = wrap(int64_t(total_hours) * 60 + minutes);
  // For P0Y0M1DT1H1M1S the steps are 25 hours, 1501 minutes, 90061 seconds. A total such as
  // 3000000000 turns negative in wrap and comes back intact through the unsigned cast.
  return static_cast<uint32_t>(wrap(int64_t(total_minutes) * 60 + seconds));
}

uint64_t UnitFactor(const char* units, uint32_t sector_size) {
  if (units == nullptr) return 1;
  if (strcasecmp(units, "MB") == 0) return BinaryFactor(2);
  if (strcasecmp(units, "GB") == 0) return BinaryFactor(3);
  if (strcasecmp(units, "TB") == 0) return BinaryFactor(4);
  if (strcasecmp(units, "PB") == 0) return BinaryFactor(5);
  if (strcasecmp(units, "sector") == 0) return sector_size;
  // An unknown unit counts as bytes, the same as no unit.
  return 1;
}

const char* UnitText(SizeUnit unit) {
  switch (unit) {
    case SizeUnit::kMB:
      return "MB";
    case SizeUnit::kGB:
      return "GB";
    case SizeUnit::kTB:
      return "TB";
    case SizeUnit::kPB:
      return "PB";
    case SizeUnit::kSector:
      return "sector";
    case SizeUnit::kBytes:
      break;
  }
  // Null stands for plain bytes, which UnitFactor(nullptr) reads back as a factor of 1.
  return nullptr;
}

ReducedSize ReduceSize(uint64_t bytes) {
  if (bytes == 0) return {0, SizeUnit::kPB};
  // Goes from the largest unit down and stops at the first exact fit: 3 GB gives 3 and kGB, 1.5 GB
  // gives 1536 and kMB, and 2048 bytes stay bytes.
  for (int power = PowerOf(SizeUnit::kPB); power >= PowerOf(SizeUnit::kMB); --power) {
    if (bytes % BinaryFactor(power) == 0) {
      return {bytes / BinaryFactor(power), static_cast<SizeUnit>(power)};
    }
  }
  return {bytes, SizeUnit::kBytes};
}

// The preferred unit is an upper limit: 1 TB with kGB preferred gives 1024 GB. A preference for
// kPB or kBytes sets no limit. A size that is not a whole number of sectors falls back to bytes,
// without trying MB.
ReducedSize ReduceSizePreferring(uint64_t bytes, SizeUnit preferred, uint32_t sector_size) {
  if (preferred == SizeUnit::kPB || preferred == SizeUnit::kBytes) return ReduceSize(bytes);
  if (preferred == SizeUnit::kSector) {
    if (sector_size != 0 && bytes % sector_size == 0) return {bytes / sector_size, preferred};
    return {bytes, SizeUnit::kBytes};
  }
  for (int power = PowerOf(preferred); power >= PowerOf(SizeUnit::kMB); --power) {
    if (bytes % BinaryFactor(power) == 0) {
      return {bytes / BinaryFactor(power), static_cast<SizeUnit>(power)};
    }
  }
  return {bytes, SizeUnit::kBytes};
}

// Expresses both sizes in the smaller of their two units without rounding: 1 GB and 1536 MB become
// 1024 and 1536 with kMB. A zero adopts the other's unit, so it does not force a different one.
CommonSize ReduceToCommonUnit(uint64_t first_bytes, uint64_t second_bytes) {
  ReducedSize first = ReduceSize(first_bytes);
  ReducedSize second = ReduceSize(second_bytes);
  if (first_bytes == 0) first.unit = second.unit;
  if (second_bytes == 0) second.unit = first.unit;
  int first_power = PowerOf(first.unit);
  int second_power = PowerOf(second.unit);
  while (first_power > second_power) {
    first.number *= 1024;
    --first_power;
  }
  while (second_power > first_power) {
    second.number *= 1024;
    --second_power;
  }
  return {first.number, second.number, static_cast<SizeUnit>(first_power)};
}

std::string FormatIpv4(uint32_t network_order) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr address{};
  address.s_addr = network_order;
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

// Returns the address in network byte order, as FormatIpv4 takes it. All ones marks a failure, but
// the broadcast address parses to the same value.
uint32_t ParseIpv4(const char* text) {
  in_addr address{};
  if (text == nullptr || inet_pton(AF_INET, text, &address) != 1) return 0xFFFFFFFFu;
  return address.s_addr;
}

std::string FormatHex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const uint8_t b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0xF]);
  }
  return text;
}

// Fills the array from the front up to the first character that is not a hex digit. Unfilled bytes
// stay zero and digits beyond 16 bytes are dropped.
void ParseHex(const char* text, uint8_t (&out)[16]) {
  std::memset(out, 0, sizeof out);
  if (text == nullptr) return;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  size_t digits = 0;
  while (std::isxdigit(static_cast<unsigned char>(text[digits]))) ++digits;
  auto value = [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10);
  };
  size_t produced = 0;
  size_t at = 0;
  // With an odd count the first digit becomes a byte of its own, as if a zero stood before it:
  // "ABC" gives 0A BC.
  if (digits % 2 == 1) out[produced++] = static_cast<uint8_t>(value(text[at++]));
  for (; at + 2 <= digits && produced < sizeof out; at += 2) {
    out[produced++] = static_cast<uint8_t>(value(text[at]) << 4 | value(text[at + 1]));
  }
}

// Ignores case and takes the first match; -1 means null or unknown text, so a table should not use
// it as a code.
int32_t ParseEnum(std::span<const EnumName> table, const char* text) {
  if (text == nullptr) return -1;
  for (const EnumName& entry : table) {
    if (strcasecmp(entry.name, text) == 0) return entry.code;
  }
  return -1;
}

// If several names share a code, the first in the table is the one written, while ParseEnum
// accepts each of them.
const char* EnumText(std::span<const EnumName> table, int32_t code) {
  for (const EnumName& entry : table) {
    if (entry.code == code) return entry.name;
  }
  return nullptr;
}

}  // namespace duplane
