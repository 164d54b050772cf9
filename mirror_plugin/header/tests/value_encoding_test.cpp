/*
 * Checks the conversions between text and values used in headers: numbers, booleans, times,
 * durations, sizes with units, addresses, hexadecimal strings and enumerations. Parsers return a
 * plain value, so failure shows as a fallback such as 0, -1 or 0xFFFFFFFF, and in some cases in
 * errno, which the tests clear first. Where there is a formatter, its output is read back or
 * compared with fixed text.
 */
#include "mirror_plugin/header/value_encoding.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "mirror_plugin/runtime/errno_values.h"

namespace duplane {
namespace {

TEST(ValueEncodingTest, NumbersAndBooleansReadWithAutomaticBase) {
  struct Case {
    const char* text;
    uint64_t unsigned_value;
    int64_t signed_value;
    bool boolean;
  };
  // A leading 0 means octal, so "010" is 8, and 0x means hexadecimal. As a boolean, a number is
  // true when it equals 1, so 42 and 8 are false, and of the two words "TRUE" counts but "yes"
  // does not.
  const Case cases[] = {
      {"010", 8, 8, false},    {"0x10", 16, 16, false},
      {"  42", 42, 42, false}, {"1", 1, 1, true},
      {"0x1", 1, 1, true},     {"TRUE", 0, 0, true},
      {"yes", 0, 0, false},    {"-3", uint64_t(-3), -3, false},
      {"", 0, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseUnsigned(c.text), c.unsigned_value) << c.text;
    EXPECT_EQ(ParseSigned(c.text), c.signed_value) << c.text;
    EXPECT_EQ(ParseBool(c.text), c.boolean) << c.text;
  }
  // Cleared first because a successful conversion need not reset errno, and an old value could
  // pass for the result.
  errno = 0;
  // A number beyond 64 bits becomes the largest value and sets the range error; it does not wrap.
  EXPECT_EQ(ParseUnsigned("99999999999999999999999"), UINT64_MAX);
  EXPECT_EQ(errno, errno_value::kRange);
  EXPECT_EQ(FormatSigned(-12), "-12");
  EXPECT_EQ(FormatUnsigned(UINT64_MAX), "18446744073709551615");
}

TEST(ValueEncodingTest, DateTimesWriteAllFieldsAndReadWhatParses) {
  BrokenDownTime time{};
  // Years count from 1900 and months from 0, so 115 and 6 mean July 2015.
  time.tm_year = 115;
  time.tm_mon = 6;
  time.tm_mday = 1;
  time.tm_hour = 12;
  time.tm_min = 30;
  time.tm_sec = 5;
  EXPECT_EQ(FormatDateTime(time), "2015-07-01T12:30:05");
  const BrokenDownTime full = ParseDateTime("2015-07-01T12:30:05");
  EXPECT_EQ(full.tm_year, 115);
  EXPECT_EQ(full.tm_mon, 6);
  EXPECT_EQ(full.tm_mday, 1);
  EXPECT_EQ(full.tm_hour, 12);
  EXPECT_EQ(full.tm_min, 30);
  EXPECT_EQ(full.tm_sec, 5);
  // The fields that were read are kept and the rest stay zero. The day is then 0, which is no real
  // day, so callers can tell it was missing.
  const BrokenDownTime partial = ParseDateTime("2015-07");
  EXPECT_EQ(partial.tm_year, 115);
  EXPECT_EQ(partial.tm_mon, 6);
  EXPECT_EQ(partial.tm_mday, 0);
  EXPECT_EQ(partial.tm_hour, 0);
  // Reading stops at the month 13. The year before it is kept, and the month stays 0, which is the
  // same value as January.
  const BrokenDownTime bad_month = ParseDateTime("2015-13-01");
  EXPECT_EQ(bad_month.tm_year, 115);
  EXPECT_EQ(bad_month.tm_mon, 0);
}

TEST(ValueEncodingTest, DurationsCountYearsOf360Days) {
  struct Case {
    uint32_t seconds;
    const char* text;
  };
  // 90061 is 86400 + 3600 + 60 + 1, one of each unit. 31104000 is 360 days of 86400 seconds. For
  // 2147483647, 69 such years leave 1307647 seconds, which are 15 days, 3 hours, 14 minutes and 7
  // seconds.
  for (const Case& c : {Case{0, "P0Y0M0DT0H0M0S"}, Case{90061, "P0Y0M1DT1H1M1S"},
                        Case{31104000, "P1Y0M0DT0H0M0S"}, Case{2147483647, "P69Y0M15DT3H14M7S"}}) {
    EXPECT_EQ(FormatDuration(c.seconds), c.text);
    EXPECT_EQ(ParseDuration(c.text), c.seconds) << c.text;
  }
  errno = 0;
  // A duration must have all its parts, so the short form fails with 0 and the invalid error.
  // Empty text also gives 0 but sets no error, and errno is what tells them apart.
  EXPECT_EQ(ParseDuration("P1Y"), 0u);
  EXPECT_EQ(errno, errno_value::kInvalid);
  errno = 0;
  EXPECT_EQ(ParseDuration(""), 0u);
  EXPECT_EQ(errno, 0);
}

TEST(ValueEncodingTest, SizesTakeTheLargestExactUnit) {
  struct Case {
    uint64_t bytes;
    uint64_t number;
    SizeUnit unit;
  };
  // The unit is the largest that divides the size without a rest. 1536 MB is one and a half GB and
  // stays in MB, one byte over a megabyte stays in bytes, and zero divides by everything and takes
  // the largest unit.
  const Case cases[] = {{3ull << 30, 3, SizeUnit::kGB},
                        {(1ull << 20) + 1, (1ull << 20) + 1, SizeUnit::kBytes},
                        {0, 0, SizeUnit::kPB},
                        {5ull << 50, 5, SizeUnit::kPB},
                        {1536ull << 20, 1536, SizeUnit::kMB}};
  for (const Case& c : cases) {
    const ReducedSize reduced = ReduceSize(c.bytes);
    EXPECT_EQ(reduced.number, c.number) << c.bytes;
    EXPECT_EQ(reduced.unit, c.unit) << c.bytes;
  }
  EXPECT_EQ(UnitFactor("gb", 512), 1ull << 30);
  // The factor of a sector is the size passed in. Unknown or null units count as 1, so their
  // numbers are taken as bytes.
  EXPECT_EQ(UnitFactor("Sector", 4096), 4096u);
  EXPECT_EQ(UnitFactor("furlong", 512), 1u);
  EXPECT_EQ(UnitFactor(nullptr, 512), 1u);

  // The preferred unit wins when the size is a whole number of it: 3 GB are 3072 MB, and 4096
  // bytes are 8 sectors of 512.
  const ReducedSize preferred = ReduceSizePreferring(3ull << 30, SizeUnit::kMB, 512);
  EXPECT_EQ(preferred.number, 3072u);
  EXPECT_EQ(preferred.unit, SizeUnit::kMB);
  const ReducedSize in_sectors = ReduceSizePreferring(4096, SizeUnit::kSector, 512);
  EXPECT_EQ(in_sectors.number, 8u);
  // 1 GB is not a whole number of terabytes, so the preference is dropped for the largest exact
  // unit.
  EXPECT_EQ(ReduceSizePreferring(1ull << 30, SizeUnit::kTB, 512).unit, SizeUnit::kGB);
}

TEST(ValueEncodingTest, IntervalValuesShareTheSmallerUnit) {
  // Both values must be exact in the shared unit, so the one with the smaller unit decides: 1 GB
  // beside 1 MB becomes 1024 and 1.
  const CommonSize megabytes = ReduceToCommonUnit(1ull << 30, 1ull << 20);
  EXPECT_EQ(megabytes.first, 1024u);
  EXPECT_EQ(megabytes.second, 1u);
  EXPECT_EQ(megabytes.unit, SizeUnit::kMB);
  // 512 is whole only in bytes here, so the gigabyte is written out in bytes too.
  const CommonSize bytes = ReduceToCommonUnit(1ull << 30, 512);
  EXPECT_EQ(bytes.first, 1073741824u);
  EXPECT_EQ(bytes.second, 512u);
  EXPECT_EQ(bytes.unit, SizeUnit::kBytes);
}

TEST(ValueEncodingTest, AddressesIdentifiersAndEnumerations) {
  EXPECT_EQ(FormatIpv4(ParseIpv4("10.1.2.3")), "10.1.2.3");
  // An incomplete address gives all bits set, the same value as 255.255.255.255.
  EXPECT_EQ(ParseIpv4("10.1.2"), 0xFFFFFFFFu);
  const uint8_t bytes[] = {0x60, 0x01, 0xAB};
  EXPECT_EQ(FormatHex(bytes), "6001AB");
  uint8_t out[16];
  // An odd number of digits is read as if a zero stood in front: 123 becomes 01 23.
  ParseHex("0x123", out);
  EXPECT_EQ(out[0], 0x01);
  EXPECT_EQ(out[1], 0x23);
  // G is no hexadecimal digit, so reading ends after 12. The second byte still held 0x23 from the
  // call before and must be zero now.
  ParseHex("12G4", out);
  EXPECT_EQ(out[0], 0x12);
  EXPECT_EQ(out[1], 0x00);
  static constexpr EnumName kTable[] = {{"disk", 1}, {"remote", 2}};
  // Names match without case. -1 marks an unknown or null name, so a table should not use it as a
  // value.
  EXPECT_EQ(ParseEnum(kTable, "Disk"), 1);
  EXPECT_EQ(ParseEnum(kTable, "tape"), -1);
  EXPECT_EQ(ParseEnum(kTable, nullptr), -1);
  EXPECT_STREQ(EnumText(kTable, 2), "remote");
  EXPECT_EQ(EnumText(kTable, 7), nullptr);
}

}  // namespace
}  // namespace duplane
