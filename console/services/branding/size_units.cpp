#include "console/services/branding/size_units.h"

#include <cmath>
#include <cstdio>

#include "console/services/localization/localization_manager.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"

namespace {

constexpr int kLargestExponent = 5;

struct UnitNames {
  const char* word;
  const char* key;
};
constexpr UnitNames kUnits[kLargestExponent + 1] = {
    {"b", "IDS_TYPE_PRESENTATION_Byte"}, {"kb", "IDS_TYPE_PRESENTATION_KB"},
    {"mb", "IDS_TYPE_PRESENTATION_MB"},  {"gb", "IDS_TYPE_PRESENTATION_GB"},
    {"tb", "IDS_TYPE_PRESENTATION_TB"},  {"pb", "IDS_TYPE_PRESENTATION_PB"},
};

double PowerOf1024(int steps) { return std::ldexp(1.0, 10 * steps); }

// A size too large for 64 bits in the smaller unit is held at the largest, never wrapped to a
// small one.
uint64_t MultiplyOut(uint64_t size, int steps) {
  if (steps >= 7) return 0;
  const int shift = 10 * steps;
  return size > (UINT64_MAX >> shift) ? UINT64_MAX : size << shift;
}

}  // namespace

int GetSizeUnitExponent(uint64_t size, int start) {
  int exponent = start;
  // No unit above the largest has a name: a larger size counts in the largest.
  while (size >= 1024 && exponent < kLargestExponent) {
    size /= 1024;
    ++exponent;
  }
  return exponent;
}

uint64_t ScaleSizeUnit(uint64_t size, int target, int source) {
  if (target == source) return size;
  if (target < source) return MultiplyOut(size, source - target);
  const double q = static_cast<double>(size) / PowerOf1024(target - source);
  return (static_cast<uint64_t>(q * 100) + 1) / 100;
}

double ScaleSizeUnitDecimal(uint64_t size, int target, int source) {
  if (target == source) return static_cast<double>(size);
  if (target < source) return static_cast<double>(MultiplyOut(size, source - target));
  const double q = static_cast<double>(size) / PowerOf1024(target - source);
  double t = q * 1000;
  t += q >= 0 ? 9 : -5;
  t /= 10;
  return std::trunc(t) / 100;
}

int ParseSizeUnit(std::string_view word) {
  for (int exponent : {0, 1, 3, 4}) {
    if (EqualsIgnoringCase(word, kUnits[exponent].word)) return exponent;
  }
  return 2;
}

std::string SizeUnitText(int exponent, bool localized) {
  if (exponent < 0 || exponent > kLargestExponent) return {};
  if (!localized) return kUnits[exponent].word;
  return GetLocalizationManager().GetText(kUnits[exponent].key);
}

uint64_t ParseSizeText(std::string_view text, int target) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos || blank == 0) return 0;
  const uint64_t number = StrToUInt64(text.substr(0, blank));
  const std::string_view unit = text.substr(blank + 1);
  int exponent = 0;
  for (int candidate = kLargestExponent; candidate >= 0; --candidate) {
    if (!unit.empty() && unit == SizeUnitText(candidate, true)) {
      exponent = candidate;
      break;
    }
  }
  return ScaleSizeUnit(number, target, exponent);
}

std::string FormatSize(uint64_t size, int target, int source, bool withUnit) {
  std::string text = UInt64ToString(ScaleSizeUnit(size, target, source));
  if (withUnit) text += SizeUnitText(target, true);
  return text;
}

std::string FormatSizeDecimal(uint64_t size, int target, int source, bool withUnit) {
  char printed[64];
  std::snprintf(printed, sizeof printed, "%.2lf", ScaleSizeUnitDecimal(size, target, source));
  std::string text = printed;
  const std::size_t point = text.find('.');
  if (point != std::string::npos) {
    const std::string fraction = text.substr(point + 1);
    if (fraction.find("00") != std::string::npos) {
      text.erase(point);
    } else if (fraction.size() == 2 && fraction[1] == '0') {
      text.pop_back();
    }
  }
  std::string separator = GetDecimalSeparator();
  if (separator.empty()) separator = ",";
  std::string result;
  for (char c : text) {
    if (c == '.') {
      result += separator;
    } else {
      result += c;
    }
  }
  if (withUnit) result += " " + SizeUnitText(target, true);
  return result;
}
