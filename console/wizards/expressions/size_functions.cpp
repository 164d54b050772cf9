// The functions that convert sizes between units (0 bytes, 1 KB, 2 MB, 3 GB, 4 TB). Conversions
// are made in 64 bits; a result that does not fit them gives the empty text.
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>

#include "console/services/branding/size_units.h"
#include "console/wizards/expressions/expression_functions.h"
#include "console/wizards/expressions/function_call.h"
#include "foundation/text/number_text.h"

namespace {

constexpr int kBytes = 0;
constexpr int kMegabytes = 2;
constexpr int kGigabytes = 3;
constexpr int kTerabytes = 4;
constexpr uint64_t kBytesPerMegabyte = 1048576;
constexpr uint64_t kLargestMegabyteCount = 999;      // up to this many MB the text stays in MB
constexpr uint64_t kFirstTerabyteCount = 1048576;   // from this many MB the text is in TB

// ScaleSizeUnit, or nothing when a conversion to a smaller unit leaves 64 bits.
std::optional<uint64_t> ScaleInRange(uint64_t size, int target, int source) {
  if (target < source) {
    const int shift = 10 * (source - target);
    if (shift >= 64 || size > (std::numeric_limits<uint64_t>::max() >> shift)) return std::nullopt;
  }
  return ScaleSizeUnit(size, target, source);
}

std::string Written(const std::optional<uint64_t>& value) {
  return value ? UInt64ToString(*value) : std::string();
}

}  // namespace

namespace expression_functions {

std::string ConvertSize(const FunctionCall& call) {
  if (call.Count() != 3) return "0";
  const uint64_t size = StrToUInt64(call.Arg(1));
  const int source = ParseSizeUnit(call.Arg(2));
  return Written(ScaleInRange(size, ParseSizeUnit(call.Arg(3)), source));
}

std::string TransformLowHighSize(const FunctionCall& call) {
  if (call.Count() != 2) return "0";
  const std::string low = call.Arg(1);
  const uint64_t bytes = ParseUInt64Pair(low, call.Arg(2));
  return Written(ScaleInRange(bytes, kMegabytes, kBytes));
}

std::string RoundUpSize(const FunctionCall& call) {
  const double megabytes = ScaleSizeUnitDecimal(StrToUInt64(call.Arg(1)), kMegabytes, kBytes);
  char printed[64];
  std::snprintf(printed, sizeof printed, "%.1lf", megabytes);
  const std::string text = printed;
  const std::size_t point = text.find('.');
  uint64_t whole = StrToUInt64(text.substr(0, point));
  if (point != std::string::npos && text.substr(point + 1) != "0") ++whole;
  if (whole > std::numeric_limits<uint64_t>::max() / kBytesPerMegabyte) return {};
  return UInt64ToString(whole * kBytesPerMegabyte);
}

std::string ConvertSizeWithExtension(const FunctionCall& call) {
  if (call.Count() == 0) return call.ItemText();
  const uint64_t megabytes = StrToUInt64(call.Arg(1));
  int unit = kTerabytes;
  if (megabytes <= kLargestMegabyteCount) {
    unit = kMegabytes;
  } else if (megabytes < kFirstTerabyteCount) {
    unit = kGigabytes;
  }
  return FormatSizeDecimal(megabytes, unit, kMegabytes, true);
}

}  // namespace expression_functions
