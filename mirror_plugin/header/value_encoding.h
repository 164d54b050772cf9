// How the device header writes its values as text and reads them back: numbers with automatic
// base, booleans, date-times, durations, sizes with units, IPv4 addresses, hex identifiers and
// enumerations. Pure functions; errno reports what a reading noticed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "mirror_plugin/header/header_records.h"

namespace duplane {

// Numbers: written in decimal; read with automatic base ("0x" hex, "0" octal), leading blanks
// and a sign accepted, saturating with errno ERANGE on overflow. Null or empty text reads 0.
std::string FormatUnsigned(uint64_t value);
std::string FormatSigned(int64_t value);
uint64_t ParseUnsigned(const char* text);
int64_t ParseSigned(const char* text);

// A number cut to `bytes` bytes (1, 2, 4 or 8), the signed form sign-extended again.
uint64_t CutUnsigned(uint64_t value, int bytes);
int64_t CutSigned(int64_t value, int bytes);

// "true"/"false"; reads true for "true" in any case or a number equal to 1.
const char* FormatBool(bool value);
bool ParseBool(const char* text);

// "%Y-%m-%dT%H:%M:%S" of a broken-down (UTC) time; reading sets the fields that parse, in
// order, and stops at the first that does not (the others stay 0).
std::string FormatDateTime(const BrokenDownTime& time);
BrokenDownTime ParseDateTime(const char* text);

// "P%dY%dM%dDT%dH%dM%dS" with years of 360 days and months of 30; reading anything but the
// six numbers gives 0 with EINVAL (an empty text gives 0 alone).
std::string FormatDuration(uint32_t seconds);
uint32_t ParseDuration(const char* text);

// Units of sizes, by the power of 1024 of their factor; kSector uses the storage's logical
// sector size.
enum class SizeUnit { kBytes = 0, kMB = 2, kGB = 3, kTB = 4, kPB = 5, kSector = -1 };

struct ReducedSize {
  uint64_t number;
  SizeUnit unit;
};

// The factor of a `units` text (case ignored): MB, GB, TB, PB, "sector" (the sector size), else
// 1. A null text is 1.
uint64_t UnitFactor(const char* units, uint32_t sector_size);
// The `units` text of a unit; null for bytes.
const char* UnitText(SizeUnit unit);
// The largest of PB, TB, GB and MB that divides `bytes` (0 gives 0 PB), else bytes.
ReducedSize ReduceSize(uint64_t bytes);
// `preferred` when it divides `bytes` exactly, else the largest binary unit below it that does,
// else bytes. PB (and bytes) as preferred behave like ReduceSize.
ReducedSize ReduceSizePreferring(uint64_t bytes, SizeUnit preferred, uint32_t sector_size);
// Two sizes written in one unit: each reduced, then the larger unit brought down to the smaller
// in steps of 1024. A value of 0 takes the other's unit.
struct CommonSize {
  uint64_t first;
  uint64_t second;
  SizeUnit unit;
};
CommonSize ReduceToCommonUnit(uint64_t first_bytes, uint64_t second_bytes);

// Dotted decimal; a text that is no address reads as all ones.
std::string FormatIpv4(uint32_t network_order);
uint32_t ParseIpv4(const char* text);

// Two upper-case hex digits per byte; reading fills `out` from its start (an optional "0x",
// an odd count making the first digit the low half of the first byte, at most 16 bytes) and
// stops at the first character that is no hex digit.
std::string FormatHex(std::span<const uint8_t> bytes);
void ParseHex(const char* text, uint8_t (&out)[16]);

// An enumeration: names and their codes; reading compares ignoring case, an unknown name
// gives -1.
struct EnumName {
  const char* name;
  int32_t code;
};
int32_t ParseEnum(std::span<const EnumName> table, const char* text);
const char* EnumText(std::span<const EnumName> table, int32_t code);  // null for unknown codes

}  // namespace duplane
