/*
 * Pins the exact bytes the trace log sends to standard error by capturing that stream around calls
 * to LvTrace and LvLogPrint. The fixture fixes the time zone and the clock, so the time in a
 * prefix is known in advance, and puts the process-wide level back after a test. Expected prefixes
 * use the calling thread's id, so the statements have to be written on the test's own thread.
 */
#include "mirror_plugin/runtime/trace_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/support/stderr_capture.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"

namespace duplane {
namespace {

class TraceLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    // The 0 sits between month and day and does not show in the prefix; 23 is the day, giving
    // "11/23 14:05:06.007".
    clock_.SetUtc(*os::FromUtcCalendar({2026, 11, 0, 23, 14, 5, 6, 7}));
    saved_level_ = TraceLogLevel();
  }
  void TearDown() override { SetTraceLogLevel(saved_level_); }

  std::string Prefix(const char* marker, const char* function) const {
    char text[128];
    std::snprintf(text, sizeof text, "11/23 14:05:06.007 %x %s%s: ", os::CurrentThreadId(), marker,
                  function);
    return text;
  }

  os::ManualClock clock_;
  // Declared after clock_ so that it is destroyed first and the override never outlives the clock
  // it refers to.
  os::ScopedClockOverride clock_override_{clock_};
  int32_t saved_level_ = 0;
};

TEST_F(TraceLogTest, StatementIsPrefixThenMessageWithCrLf) {
  SetTraceLogLevel(3);
  test_support::StderrCapture capture;
  LvTrace(kTraceErrorLevel, kTraceHaError, "SscPort_InitEx",
          "The module is already initialized (%d)!\n", 2);
  LvTrace(kTraceDetailLevel, kTraceSscEnter, "SscScsi_InquiryHandler", ">>\r\n");
  EXPECT_EQ(capture.Text(), Prefix("HA: *** ", "SscPort_InitEx") +
                                "The module is already initialized (2)!\r\n" +
                                Prefix("Ssc -> ", "SscScsi_InquiryHandler") + ">>\r\n");
}

TEST_F(TraceLogTest, LevelGatesStatementsButNotAssertions) {
  SetTraceLogLevel(1);
  test_support::StderrCapture capture;
  LvTrace(kTraceWarningLevel, kTraceHaWarning, "f", "warning\n");
  LvTrace(kTraceErrorLevel, kTraceLvError, "f", "error\n");
  // Even a negative level lets assertions through: kTraceAlways is the smallest int32_t, and no
  // level is below it.
  SetTraceLogLevel(-5);
  LvTrace(kTraceAlways, kTraceSscAssert, "f", "pSsc\r\n");
  EXPECT_EQ(capture.Text(),
            Prefix("Lv: *** ", "f") + "error\r\n" + Prefix("Ssc: *ASSERT* ", "f") + "pSsc\r\n");
}

TEST_F(TraceLogTest, PrintKeepsShortAndCutMessagesAsTheyAre) {
  struct Case {
    std::string message;
    std::string written;
  };
  const std::string long_text(3000, 'x');
  const Case cases[] = {
      {"\n", "\n"},  // one character: left alone
      {"a\n", "a\r\n"},
      {"no line end", "no line end"},
      {long_text + "\n", long_text.substr(0, 2047)},  // cut: no line end added
  };
  for (const Case& c : cases) {
    test_support::StderrCapture capture;
    LvLogPrint("%s", c.message.c_str());
    EXPECT_EQ(capture.Text(), c.written) << c.message.substr(0, 20);
  }
}

}  // namespace
}  // namespace duplane
