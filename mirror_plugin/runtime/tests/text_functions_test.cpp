/*
 * Checks small helpers for numbers, paths, hex text, booleans, error codes, thread state and SCSI
 * operation names, and the parser that turns lines of text into action records. The tests are
 * independent of each other, and most run a table of inputs against expected results. Inputs that
 * are empty, malformed, null or too long are mixed in, since each helper has its own answer to
 * them.
 */
#include "mirror_plugin/runtime/text_functions.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "mirror_plugin/runtime/available_actions.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/error_mapping.h"
#include "mirror_plugin/runtime/scsi_opcode_names.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"

namespace duplane {
namespace {

// Reading stops at the first character that does not belong: " -7z" is -7, and "08" is 0 because
// the leading zero selects octal. Bad text and null also give 0, so a caller cannot tell them from
// a real zero.
TEST(ParseNumberTest, ReadsCNotation) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {{"0x1F", 31}, {"0X1f", 31}, {"017", 15}, {"0", 0},    {"08", 0},
                        {"42", 42},   {" -7z", -7}, {"abc", 0},  {nullptr, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(ParseNumber(c.text), c.value) << (c.text ? c.text : "(null)");
  }
}

// No backslash is added after an existing one or to an empty path, so "" gives just "x".
TEST(AppendPathComponentTest, AddsOneBackslashAndStaysInItsBuffer) {
  struct Case {
    const char* path;
    const char* result;
  };
  const Case cases[] = {{"C:\\data", "C:\\data\\x"}, {"C:\\data\\", "C:\\data\\x"}, {"", "x"}};
  for (const Case& c : cases) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s", c.path);
    EXPECT_STREQ(AppendPathComponent(buffer, sizeof buffer, "x"), c.result) << c.path;
  }
  // Room for 7 characters and the terminator: 4 are taken, the backslash is the fifth, and "lo" is
  // all that fits of the name.
  char small[8] = "C:\\d";
  EXPECT_STREQ(AppendPathComponent(small, sizeof small, "longname"), "C:\\d\\lo");
}

TEST(HexToBytesTest, ConvertsPairsUpToEightBytes) {
  uint8_t out[8] = {};
  EXPECT_EQ(HexToBytes("0A1b", out), 2u);
  EXPECT_EQ(out[0], 0x0A);
  EXPECT_EQ(out[1], 0x1B);
  // Ten pairs are given, but the output stops at eight, so the last byte is 0x77. A lone digit
  // makes no pair and gives nothing.
  EXPECT_EQ(HexToBytes("00112233445566778899", out), 8u);
  EXPECT_EQ(out[7], 0x77);
  EXPECT_EQ(HexToBytes("A", out), 0u);
}

// An odd digit count gives the first digit a byte of its own, so "0x123" becomes 01 23. Bytes
// before a bad pair are kept, as with "12G4", but 33 digits are too many for 16 bytes and produce
// none.
TEST(HexTextToBytesTest, FillsRightAlignedAndReportsBadText) {
  struct Case {
    const char* text;
    size_t produced;
    std::vector<uint8_t> bytes;
    int error;
  };
  const Case cases[] = {
      {"0x123", 2, {0x01, 0x23}, 0},
      {"12G4", 1, {0x12}, errno_value::kIllegalSequence},
      {"1x23", 0, {}, errno_value::kIllegalSequence},
      {"00112233445566778899aabbccddeeff", 16, {0x00, 0x11}, 0},
      {"00112233445566778899aabbccddeeff0", 0, {}, errno_value::kArgumentTooBig},
      {"", 0, {}, 0},
  };
  for (const Case& c : cases) {
    uint8_t out[kHexTextBytes];
    // Cleared for each case, since errno would otherwise still hold the error of the case before.
    errno = 0;
    EXPECT_EQ(HexTextToBytes(c.text, std::strlen(c.text), out), c.produced) << c.text;
    EXPECT_EQ(errno, c.error) << c.text;
    for (size_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(out[i], c.bytes[i]) << c.text;
  }
}

// Letter case does not matter, but the word must be complete: "y" is false, and so is any number
// here but "1".
TEST(ParseBoolTextTest, KnowsFourWordsForTrue) {
  for (const char* yes : {"true", "YES", "On", "1"}) EXPECT_TRUE(ParseBoolText(yes)) << yes;
  for (const char* no : {"2", "false", "", "y"}) EXPECT_FALSE(ParseBoolText(no)) << no;
  EXPECT_FALSE(ParseBoolText(nullptr));
}

TEST(FormatShortTest, CutsAtSixtyFourBytes) {
  char buffer[kShortTextSize];
  EXPECT_EQ(FormatShort(buffer, "%s-%d", "node", 3), 6);
  EXPECT_STREQ(buffer, "node-3");
  const std::string long_text(100, 'z');
  // 100 characters are cut to 63, which leaves the last of the 64 bytes for the terminator.
  FormatShort(buffer, "%s", long_text.c_str());
  EXPECT_EQ(std::strlen(buffer), 63u);
}

TEST(IsThreadRunningTest, FollowsTheThreadsExitCode) {
  EXPECT_FALSE(IsThreadRunning(nullptr));
  os::Thread thread;
  EXPECT_FALSE(IsThreadRunning(&thread));
  // Keeps the thread inside its function until released, so the check for a running thread cannot
  // come too late.
  os::Event release(os::EventReset::kManual, false);
  ASSERT_EQ(thread.Start([&] {
    os::WaitForOne(release, os::kInfinite);
    return 0u;
  }),
            os::kErrorSuccess);
  EXPECT_TRUE(IsThreadRunning(&thread));
  release.Set();
  // Set() only lets the thread go on; the join makes sure it has ended before the last check.
  thread.Join(os::kInfinite);
  EXPECT_FALSE(IsThreadRunning(&thread));
}

TEST(Win32ErrorToErrnoTest, MapsTheKnownCodesAndKeepsTheRest) {
  struct Case {
    uint32_t code;
    int value;
  };
  const Case cases[] = {{0, 0},     {2, 2},     {1168, 2},   {4, 23},    {5, 13},
                        {13, 42},   {87, 22},   {122, 7},    {1247, 17}, {2014, 17},
                        {1460, 16}, {112, 112}, {6643, 6643}};
  for (const Case& c : cases) {
    // A value no case expects, so a call that left errno untouched would fail even for code 0.
    // Codes without a mapping, such as 112 and 6643, come back unchanged.
    errno = -1;
    EXPECT_EQ(Win32ErrorToErrno(c.code), c.value) << c.code;
    EXPECT_EQ(errno, c.value) << c.code;
  }
}

TEST(ScsiOpcodeNameTest, NamesKnownCodesAndFormatsOthers) {
  EXPECT_STREQ(ScsiOpcodeName(0x00), "SCSIOP_TEST_UNIT_READY");
  EXPECT_STREQ(ScsiOpcodeName(0x88), "SCSIOP_READ16");
  EXPECT_STREQ(ScsiOpcodeName(0xA3), "SCSIOP_MAINTENANCE_IN");
  EXPECT_STREQ(ScsiOpcodeName(0x42), "SCSI opcode 0x42");
}

// The name depends on the machine, so only its presence can be checked.
TEST(GetHostDnsNameTest, GivesAName) { EXPECT_FALSE(GetHostDnsName().empty()); }

// Quotes protect the comma inside the error text, which would otherwise end the field. Two lines
// give no record: the one without fields, and the last one, which has no newline at its end.
TEST(ParseAvailableActionsTest, ReadsShortAndLongLines) {
  std::vector<ActionRecord> records;
  ParseAvailableActions(
      "name:Snap,available:yes\n"
      "name:Sync,available:no,errorsource:storage,errorstring:\"busy, try later\","
      "errorIDS:IDS_SYNC_BUSY\n"
      "garbage line\n"
      "name:Tail,available:yes",
      records);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name, "Snap");
  EXPECT_TRUE(records[0].available);
  EXPECT_TRUE(records[0].error_string.empty());
  EXPECT_EQ(records[1].name, "Sync");
  EXPECT_FALSE(records[1].available);
  EXPECT_EQ(records[1].error_source, "storage");
  EXPECT_EQ(records[1].error_string, "busy, try later");
  EXPECT_EQ(records[1].error_message_key, "IDS_SYNC_BUSY");
  EXPECT_TRUE(records[1].message_parameters.empty());
}

// A line may have other text before "name:", as "xx " shows. The long form comes first in the text
// and must come first in the records, even though a short one follows.
TEST(ParseAvailableActionsTest, TakesTheEarlierOfTheTwoForms) {
  std::vector<ActionRecord> records;
  ParseAvailableActions(
      "xx name:Long,available:no,errorsource:s,errorstring:\"e\",errorIDS:k\n"
      "name:Short,available:yes\n",
      records);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].name, "Long");
  EXPECT_EQ(records[1].name, "Short");
}

}  // namespace
}  // namespace duplane
