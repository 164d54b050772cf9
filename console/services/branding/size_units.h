#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text/number_text.h"  // GetDecimalSeparator

// Storage sizes with their units, presented and parsed the same way everywhere in the console.
// Units are numbered by their power of 1024 (0 bytes, 1 KB, 2 MB, 3 GB, 4 TB, 5 PB); sizes are
// unsigned 64-bit. Nothing here throws or keeps state. The localised unit texts come from the
// console's localisation manager, so the functions that use them run where it may be read (the
// UI thread); the others run on any thread.

// `start` plus the number of whole 1024-steps in `size` (0 below 1024, 1 below 1024², ...), at
// most the exponent of the largest unit (petabytes).
int GetSizeUnitExponent(uint64_t size, int start = 0);

// `size` in unit `source` expressed in unit `target`. To a larger unit the result is rounded
// down to a whole number, except that a fraction of .99 or more rounds up; to a smaller unit it
// is multiplied out in 64 bits, held at the largest 64-bit number.
uint64_t ScaleSizeUnit(uint64_t size, int target, int source);

// `size` in unit `source` expressed in unit `target` with two decimals; a third decimal of 1 or
// more rounds the second one up.
double ScaleSizeUnitDecimal(uint64_t size, int target, int source);

// The exponent of a plain unit word, case ignored: "b" 0, "kb" 1, "gb" 3, "tb" 4; every other
// word (the empty one, "mb" and "pb" among them) 2.
int ParseSizeUnit(std::string_view word);

// The unit's plain word ("b" .. "pb") or, when `localized`, its text in the console's language;
// empty for an exponent outside 0..5.
std::string SizeUnitText(int exponent, bool localized);

// A size written as number, one blank and a localised unit text ("10 GB"), in unit `target`. A
// unit text that is not one of the six, or none, reads as bytes; a text without a blank, or
// starting with one, gives 0.
uint64_t ParseSizeText(std::string_view text, int target);

// The whole number of ScaleSizeUnit; with `withUnit` the localised unit text follows without a
// blank ("100GB").
std::string FormatSize(uint64_t size, int target, int source, bool withUnit);

// The two-decimal size without needless zeros ("2", "2.5", "2.25"), its point written as the
// user's decimal separator; with `withUnit` a blank and the localised unit text follow.
std::string FormatSizeDecimal(uint64_t size, int target, int source, bool withUnit);

