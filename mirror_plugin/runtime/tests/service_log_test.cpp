/*
 * Checks how log statements become lines at the installed logger: prefix, line end, splitting, hex
 * dumps, removed strings and the gates of level and category. The fixture fixes the clock and time
 * zone and installs a CaptureLogger, so each test can compare whole lines. Some tests go through
 * the Log functions, others drive a LogLine directly, where text is collected by Printf or HexDump
 * and handed over by Flush. The last test runs without the fixture and with no logger installed.
 */
#include "mirror_plugin/runtime/service_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/log_line.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"

namespace duplane {
namespace {

using testing::CaptureLogger;
using testing::ScopedServiceLogger;

class ServiceLogTest : public ::testing::Test {
 protected:
  // The expected prefix is fixed text, so the zone must be UTC on whatever machine runs the test;
  // tzset() makes the C library take up the changed TZ.
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    clock_.SetUtc(*os::FromUtcCalendar({2026, 3, 0, 5, 7, 8, 9, 123}));
  }

  // Must run on the thread that logs, because the prefix carries that thread's id in hexadecimal.
  // Month, day and hour are not padded, minutes and seconds are.
  std::string Prefix(int category) const {
    char text[64];
    std::snprintf(text, sizeof text, "3/5 7:08:09.123 %x [%d] ", os::CurrentThreadId(), category);
    return text;
  }

  // The order of these members matters: they are destroyed in reverse, so the override and the
  // installed logger are withdrawn before the objects they refer to are gone.
  os::ManualClock clock_;
  os::ScopedClockOverride clock_override_{clock_};
  CaptureLogger logger_;
  ScopedServiceLogger installed_{&logger_};
};

// A line end is added only when the message lacks one; a single LF counts and is not turned into
// CR LF.
TEST_F(ServiceLogTest, LineIsPrefixMessageAndOneLineEnd) {
  struct Case {
    const char* message;
    const char* written;
  };
  const Case cases[] = {
      {"Hello 5", "Hello 5\r\n"},
      {"ends with CR LF\r\n", "ends with CR LF\r\n"},
      {"ends with LF\n", "ends with LF\n"},
  };
  for (const Case& c : cases) {
    logger_.Clear();
    LogAlways("%s", c.message);
    ASSERT_EQ(logger_.lines().size(), 1u) << c.message;
    EXPECT_EQ(logger_.lines()[0], Prefix(21) + c.written);
  }
}

TEST_F(ServiceLogTest, FlushOfAnEmptyLineDoesNotCallTheLogger) {
  auto line = LogLine::Create();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->Flush(), 0);
  EXPECT_TRUE(logger_.lines().empty());
}

// One character below kFormatLimit is the most a line holds, 2021 here. Without Begin() there is
// no prefix, so the text alone fills the line.
TEST_F(ServiceLogTest, AFullLineGetsNoLineEnd) {
  auto line = LogLine::Create();
  const std::string full(LogLine::kFormatLimit - 1, 'a');
  line->Printf("%s", full.c_str());
  EXPECT_EQ(line->position(), 2021);
  EXPECT_EQ(line->Flush(), 1);
  EXPECT_EQ(logger_.lines()[0], full);
}

// 1500 + 1000 characters exceed one line, so the second entry moves as a whole, not split. The
// line it starts carries no prefix.
TEST_F(ServiceLogTest, AnEntryThatDoesNotFitStartsTheNextLine) {
  auto line = LogLine::Create();
  line->Begin(21);
  const std::string first(1500, 'f');
  const std::string second(1000, 's');
  line->Printf("%s", first.c_str()).Printf("%s", second.c_str());
  line->Flush();
  ASSERT_EQ(logger_.lines().size(), 2u);
  EXPECT_EQ(logger_.lines()[0], Prefix(21) + first + "\r\n");
  EXPECT_EQ(logger_.lines()[1], second + "\r\n");
}

// The message does not fit behind the prefix, so the prefix goes out alone. The next line takes
// the first 2021 characters, the other 979 are lost, and a marker line says so.
TEST_F(ServiceLogTest, AMessageLongerThanALineIsCutAndMarked) {
  const std::string message(3000, 'm');
  LogAlways("%s", message.c_str());
  ASSERT_EQ(logger_.lines().size(), 3u);
  EXPECT_EQ(logger_.lines()[0], Prefix(21) + "\r\n");
  EXPECT_EQ(logger_.lines()[1], message.substr(0, 2021));
  EXPECT_EQ(logger_.lines()[2], "\r\n<overflow>\r\n");
}

TEST_F(ServiceLogTest, HexDumpWritesRowsOfSixteenBytes) {
  uint8_t bytes[20];
  for (int i = 0; i < 20; ++i) bytes[i] = static_cast<uint8_t>(i < 16 ? 'A' + i : i);
  bytes[1] = 0x07;
  bytes[2] = 0xFF;
  auto line = LogLine::Create();
  line->Printf("dump").HexDump(bytes, sizeof bytes);
  line->Flush();
  // The literal is split after \xff because the letters D, E and F that follow would be read as
  // more hex digits. In the text column 0x07 becomes a dot while 0xFF is written as it is.
  const std::string row0 =
      " 0000  41 07 ff 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 A.\xff"
      "DEFGHIJKLMNOP \r\n";
  // The 12 missing bytes leave 12 * 3 blanks plus one separator, 37, in the hex part, and 12 plus
  // the closing blank, 13, in the text part.
  const std::string row1 =
      " 0010  10 11 12 13" + std::string(37, ' ') + "...." + std::string(13, ' ') + "\r\n";
  ASSERT_EQ(logger_.lines().size(), 1u);
  EXPECT_EQ(logger_.lines()[0], "dump\r\n" + row0 + row1);
}

// The empty entry must be ignored, since an empty string would match at every position. Only the
// string itself goes, so the blanks on both sides remain.
TEST_F(ServiceLogTest, CutStringsRemoveEveryOccurrence) {
  logger_.SetCutStrings({"s3cret", ""});
  LogAlways("login %s then %s again", "s3cret", "s3cret");
  EXPECT_EQ(logger_.lines()[0], Prefix(21) + "login  then  again\r\n");
}

TEST_F(ServiceLogTest, StatementsAreGatedByLevelAndMask) {
  logger_.Level = 2;
  // Only bit 21 is set, so the statement in category 8 is held back although its severity is the
  // same as that of a plain info line.
  logger_.CategoryMask = 1u << 21;
  {
    // The inner scope ends the tracer before the lines are read, so an exit line that slipped
    // through would be seen as well.
    FunctionTracer tracer("Device::Open");
    LogDetail("detail %d", 3);
    LogInfo("info %d", 1);
    LogAlways("always");
    LogWrite(kSeverityInfo, 8, "filter statement without its bit");
  }
  EXPECT_EQ(logger_.Messages(), (std::vector<std::string>{"[21] info 1\r\n", "[21] always\r\n"}));
}

// At level 3 category -1 passes without a mask bit and 21 passes by its bit, while 8 lacks one. At
// level 2 even -1 is refused.
TEST_F(ServiceLogTest, VariableCategoriesPassByTheirOwnRule) {
  logger_.CategoryMask = 1u << 21;
  struct Case {
    int32_t level;
    int category;
    bool passes;
  };
  const Case cases[] = {{3, -1, true},  {3, 21, true},  {3, 8, false},
                        {3, 30, false}, {2, -1, false}, {3, 31, false}};
  for (const Case& c : cases) {
    logger_.Level = c.level;
    EXPECT_EQ(LogVariableCategoryEnabled(c.category), c.passes)
        << "level " << c.level << " category " << c.category;
  }
  logger_.CategoryMask = 0xFFFFFFFFu;
  // Category 30 stays refused even with every mask bit set.
  EXPECT_FALSE(LogVariableCategoryEnabled(30));
}

TEST_F(ServiceLogTest, TracerWritesEntryAndExit) {
  { FunctionTracer tracer("CAsyncTaskCustom::Run"); }
  EXPECT_EQ(logger_.Messages(), (std::vector<std::string>{"[1] >>> CAsyncTaskCustom::Run\r\n",
                                                          "[1] <<< CAsyncTaskCustom::Run\r\n"}));
}

// Level and mask are both 0, yet both assertions are written: neither gate applies to them.
// Execution also continues after a failed LV_ASSERT, or the second line would be missing.
TEST_F(ServiceLogTest, AssertionsNameSourceLineAndCondition) {
  logger_.Level = 0;
  logger_.CategoryMask = 0;
  // Names the line directly below, so nothing may be put between this and LV_ASSERT.
  const int line = __LINE__ + 1;
  LV_ASSERT(1 + 1 == 3);
  LogAssertFailed("main", 1430, "g_InitCount==0");
  EXPECT_EQ(logger_.Messages(),
            (std::vector<std::string>{"[0] assertion failed: service_log_test:" +
                                          std::to_string(line) + " (1 + 1 == 3)\r\n",
                                      "[0] assertion failed: main:1430 (g_InitCount==0)\r\n"}));
}

// A line can still be created and filled, but Flush() reports 0 because nobody takes it.
TEST(ServiceLogWithoutLogger, WritesNothing) {
  ScopedServiceLogger none(nullptr);
  LogAlways("nobody hears this");
  EXPECT_FALSE(LogEnabled(0, 21));
  auto line = LogLine::Create();
  line->Printf("text");
  EXPECT_EQ(line->Flush(), 0);
}

}  // namespace
}  // namespace duplane
