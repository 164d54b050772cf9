// The functions that compute with whole numbers. Numbers are read as unsigned 64-bit decimals
// (blanks skipped, reading stops at the first other character) and sums and products wrap.
#include <cstdint>

#include "console/wizards/expressions/expression_functions.h"
#include "console/wizards/expressions/function_call.h"
#include "foundation/text/number_text.h"

namespace {

constexpr uint32_t kDefaultDDDiskMemory = 0x40000;  // 262144

}  // namespace

namespace expression_functions {

std::string Sum(const FunctionCall& call) {
  uint64_t sum = 0;
  for (std::size_t i = 1; i <= call.Count(); ++i) sum += StrToUInt64(call.Arg(i));
  return UInt64ToString(sum);
}

std::string Multiplication(const FunctionCall& call) {
  if (call.Count() == 0) return "0";
  uint64_t product = StrToUInt64(call.Arg(1));
  for (std::size_t i = 2; i <= call.Count(); ++i) product *= StrToUInt64(call.Arg(i));
  return UInt64ToString(product);
}

std::string Substr(const FunctionCall& call) {
  uint64_t value = StrToUInt64(call.Arg(1));
  for (std::size_t i = 2; i <= call.Count(); ++i) {
    const uint64_t w = StrToUInt64(call.Arg(i));
    value = w < value ? value - w : 0;
  }
  return UInt64ToString(value);
}

std::string GetAvailableCacheSize(const FunctionCall& call) {
  const double quarter = static_cast<double>(StrToUInt64(call.Arg(1))) * 0.75;
  return UInt64ToString(static_cast<uint64_t>(quarter));
}

std::string EvalDDDiskMaxStorageSize(const FunctionCall& call) {
  const std::string memory = call.Arg(1);
  uint32_t x = kDefaultDDDiskMemory;
  if (!memory.empty() && memory != "0") x = static_cast<uint32_t>(StrToInt(memory));
  return UInt64ToString(uint64_t{x / 512} * 2 * 1048576);
}

}  // namespace expression_functions
