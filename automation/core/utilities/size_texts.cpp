#include "automation/core/utilities/size_texts.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "automation/core/utilities/text_utilities.h"
#include "foundation/text/number_text.h"

namespace lumivanex {

namespace {

constexpr int kUnitShift = 10;  // a unit step of 1024

}  // namespace

std::string SizeUnitText(int unit) {
  static const char* const kTexts[] = {"B", "KB", "MB", "GB", "TB"};
  if (unit < kSizeBytes || unit > kSizeTerabytes) return {};
  return kTexts[unit];
}

int64_t ParseSizeToMB(std::string_view text) {
  if (text.empty()) return 0;
  const char unit = text.back();
  const int64_t number = StrToInt64(text.substr(0, text.size() - 1), 0);
  if (unit < 'A' || unit > 'Z') return number / (1024 * 1024);
  if (unit == 'M') return number;
  if (unit == 'K') return number / 1024;
  return 0;
}

double ScaleSizeUnit(uint64_t value, int to, int from) {
  const double amount = static_cast<double>(value);
  if (to == from) return amount;
  if (from < to) {
    const double scaled = std::ldexp(amount, -kUnitShift * (to - from));
    return std::trunc((scaled * 1000 + 9) / 10) / 100;
  }
  return std::ldexp(amount, kUnitShift * (from - to));
}

std::string FormatSize(uint64_t value, int to, int from, bool withUnit,
                       std::string_view decimalSeparator) {
  const double scaled = ScaleSizeUnit(value, to, from);
  char number[400];
  std::snprintf(number, sizeof number, to == kSizeTerabytes ? "%.2f" : "%.1f", scaled);
  std::string text = number;
  if (to != kSizeTerabytes) {
    std::vector<std::string> parts;
    SplitString(text, parts, ".");
    if (parts.size() == 2 && parts[1].find('0') != std::string::npos) text = parts[0];
  }
  const std::string separator = decimalSeparator.empty() ? "," : std::string(decimalSeparator);
  std::string shown;
  for (char c : text) {
    if (c == '.') shown += separator;
    else shown += c;
  }
  if (withUnit) shown += " " + SizeUnitText(to);
  return shown;
}

std::string FormatSize(uint64_t value, int to, int from, bool withUnit) {
  return FormatSize(value, to, from, withUnit, GetDecimalSeparator());
}

}  // namespace lumivanex
