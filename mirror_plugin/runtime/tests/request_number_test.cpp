/*
 * Checks that text becomes a number only when the whole text is one in the chosen notation and its
 * value is within the caller's limit; otherwise the result is an empty optional. One table drives
 * the form that takes limit and notation as arguments. The lines after it check a null pointer and
 * the templated form, whose limit follows from its type.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "mirror_plugin/runtime/request_number.h"

namespace duplane {
namespace {

TEST(RequestNumber, OnlyAWholeNumberWithinItsFieldIsRead) {
  const struct {
    const char* text;
    // Inclusive, and a bound on the value, not on the digit count: 42 behind a long run of zeros
    // passes with UINT8_MAX, while 256 does not. 4294967396 is in the table because it would wrap
    // to 100 in 32 bits and look valid.
    uint64_t largest;
    // With kC the prefix picks the base: "0x10" is 16, "017" is octal 15, and "08" is refused
    // because 8 is no octal digit.
    NumberNotation notation;
    std::optional<uint64_t> value;
  } cases[] = {
      {"0", UINT32_MAX, NumberNotation::kDecimal, 0},
      {"4294967295", UINT32_MAX, NumberNotation::kDecimal, 4294967295u},
      {"4294967296", UINT32_MAX, NumberNotation::kDecimal, std::nullopt},
      {"4294967396", UINT32_MAX, NumberNotation::kDecimal, std::nullopt},
      {"42949672950", UINT32_MAX, NumberNotation::kDecimal, std::nullopt},
      {"18446744073709551615", UINT64_MAX, NumberNotation::kDecimal, UINT64_MAX},
      {"18446744073709551616", UINT64_MAX, NumberNotation::kDecimal, std::nullopt},
      {"00000000000000000000000042", UINT8_MAX, NumberNotation::kDecimal, 42},
      {"255", UINT8_MAX, NumberNotation::kDecimal, 255},
      {"256", UINT8_MAX, NumberNotation::kDecimal, std::nullopt},
      {"-1", UINT32_MAX, NumberNotation::kDecimal, std::nullopt},
      {"+1", UINT32_MAX, NumberNotation::kDecimal, std::nullopt},
      {" 1", UINT32_MAX, NumberNotation::kDecimal, std::nullopt},
      {"1\t", UINT32_MAX, NumberNotation::kDecimal, std::nullopt},
      {"12abc", UINT32_MAX, NumberNotation::kDecimal, std::nullopt},
      {"abc", UINT32_MAX, NumberNotation::kDecimal, std::nullopt},
      {"", UINT32_MAX, NumberNotation::kDecimal, std::nullopt},
      {"0x10", UINT32_MAX, NumberNotation::kDecimal, std::nullopt},
      {"0x10", UINT32_MAX, NumberNotation::kC, 16},
      {"0XfF", UINT8_MAX, NumberNotation::kC, 255},
      {"0x100", UINT8_MAX, NumberNotation::kC, std::nullopt},
      {"0x", UINT32_MAX, NumberNotation::kC, std::nullopt},
      {"0xg", UINT32_MAX, NumberNotation::kC, std::nullopt},
      {"017", UINT32_MAX, NumberNotation::kC, 15},
      {"08", UINT32_MAX, NumberNotation::kC, std::nullopt},
      {"0", UINT32_MAX, NumberNotation::kC, 0},
      {"0xFFFFFFFFFFFFFFFF", UINT64_MAX, NumberNotation::kC, UINT64_MAX},
      {"0x10000000000000000", UINT64_MAX, NumberNotation::kC, std::nullopt},
      {"1", 0, NumberNotation::kDecimal, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadRequestNumber(c.text, c.largest, c.notation), c.value) << "'" << c.text << "'";
  }
  EXPECT_EQ(ReadRequestNumber(nullptr, UINT32_MAX), std::nullopt);
  EXPECT_EQ(ReadRequestNumberAs<uint16_t>("65535"), std::optional<uint16_t>(65535));
  // Narrowing before the range check would turn 65536 into 0.
  EXPECT_EQ(ReadRequestNumberAs<uint16_t>("65536"), std::nullopt);
}

}  // namespace
}  // namespace duplane
