// The provider's log lines as they reach standard error, byte for byte: the 15-character time,
// the tag, the line end rule, the debugger copy from the tag on, and what is never written.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "shadow_provider/log/provider_allocator.h"
#include "shadow_provider/log/provider_log.h"
#include "shadow_provider/tests/log_lines.h"

namespace {

using namespace std::chrono_literals;
using snapwright::LogLine;
using snapwright::ProviderLog;

// Fixes the clock and the time zone, so whole lines can be compared byte for byte.
class ProviderLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the zone set to UTC, local time equals the manual clock's time; tzset makes the C
    // library take up the changed variable.
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override { unsetenv("TZ"); }

  // 9:05:07 on 14 March.
  os::ManualClock clock_{os::ManualClock::kDefaultStartMilliseconds,
                         os::UtcTime{std::chrono::sys_days{std::chrono::year{2026} / 3 / 14} + 9h + 5min + 7s}};
  // Declared after clock_, which it refers to, so it is destroyed first and the override never
  // outlives its clock.
  os::ScopedClockOverride use_{clock_};
};

// A text that ends in a newline keeps its bare LF, and one without gets CR LF. Only the end
// counts: the third text starts with a newline and still gets CR LF.
TEST_F(ProviderLogTest, LinesCarryTheTimeAndTagAndOneLineEnd) {
  const struct {
    const char* text;
    std::string written;  // standard error: the line, then its debugger copy
  } cases[] = {
      {"Open device\n", " 3/14  9:05:07 prov: Open device\nprov: Open device\n"},
      {"SS_SEND", " 3/14  9:05:07 prov: SS_SEND\r\nprov: SS_SEND\r\n"},
      {"\nState is now VSS_SS_PREPARED",
       " 3/14  9:05:07 prov: \nState is now VSS_SS_PREPARED\r\nprov: \nState is now VSS_SS_PREPARED\r\n"},
  };
  for (const auto& c : cases) {
    test_support::StderrCapture capture;
    LogLine("%s", c.text);
    EXPECT_EQ(capture.Text(), c.written) << c.text;
  }
}

// Two-digit months and hours fill the places that one-digit ones pad with a space: "12/31 23:59:59
// " and " 3/14  9:05:07 " are both 15 characters long.
TEST_F(ProviderLogTest, TheTimeTakesFifteenCharactersAtEveryWidth) {
  clock_.SetUtc(os::UtcTime{std::chrono::sys_days{std::chrono::year{2026} / 12 / 31} + 23h + 59min + 59s});
  test_support::StderrCapture capture;
  snapwright::TraceEnter("CLumivaneProvider::OnLoad");
  snapwright::TraceLeave("CLumivaneProvider::OnLoad");
  EXPECT_EQ(capture.Text(),
            "12/31 23:59:59 prov: >->-> CLumivaneProvider::OnLoad\r\nprov: >->-> CLumivaneProvider::OnLoad\r\n"
            "12/31 23:59:59 prov: <-<-< CLumivaneProvider::OnLoad\r\nprov: <-<-< CLumivaneProvider::OnLoad\r\n");
}

// Flush on a line that was never begun writes neither time nor tag.
TEST_F(ProviderLogTest, AStatementThatNeverAppendsWritesNothing) {
  test_support::StderrCapture capture;
  {
    ProviderLog line;
    line.Flush();
  }
  EXPECT_EQ(capture.Text(), "");
}

// The prefix takes 21 of the 4094 characters, 15 for the time and 6 for "prov: ", which leaves
// 4073. The 4074 x's are dropped whole, not cut, so the 4073 y's still fit; the CR LF comes on top
// of the 4094.
TEST_F(ProviderLogTest, AnOverlongTextIsDroppedAndTheLineKeepsItsPrefix) {
  test_support::StderrCapture capture;
  ProviderLog line;
  line.Begin();
  line.Printf("%s", std::string(4094 - 21 + 1, 'x').c_str());  // one character too many
  line.Printf("%s", std::string(4094 - 21, 'y').c_str());      // fills the line exactly
  line.Flush();
  const std::string prefix = " 3/14  9:05:07 prov: ";
  const std::string text = prefix + std::string(4094 - 21, 'y') + "\r\n";
  // Cutting the first 15 characters takes off the time and leaves the debugger copy.
  EXPECT_EQ(capture.Text(), text + text.substr(15));
}

TEST(ProviderHeapTest, AFailedAllocationIsReportedNotFatal) {
  test_support::StderrCapture capture;
  EXPECT_EQ(snapwright::ProviderAlloc(static_cast<std::size_t>(-1) / 2), nullptr);
  EXPECT_EQ(capture.Text(), "*BUG CHECK* common:66: 'buffer' failed\r\n");
  std::vector<uint64_t, snapwright::ProviderAllocator<uint64_t>> list;
  // With a 64-bit size_t this asks for about 2^61 bytes, still under the vector's own limit. The
  // request therefore reaches the allocator and ends in bad_alloc, not in the vector's
  // length_error.
  EXPECT_THROW(list.reserve(static_cast<std::size_t>(-1) / 64), std::bad_alloc);
}

}  // namespace
