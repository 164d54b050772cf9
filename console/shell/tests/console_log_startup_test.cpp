/*
 * Checks the console log from its file name to its contents. The name is first tested as a plain
 * function of a calendar time; then the real start-up and exit run against a temporary
 * configuration folder, a fixed clock and a fixed time zone, and the file they leave is read back.
 */
#include "console/shell/console_log_startup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "console/services/log_manager.h"
#include "platform/os/clock.h"
#include "platform/os/time.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// The third field is the weekday and the last the milliseconds; neither reaches the name, so 999
// ms does not round 05 up to 06. Single digits are padded to two.
TEST(ConsoleLogFileNameTest, NamesTheLogAfterTheStartTime) {
  struct Case {
    os::CalendarTime start;
    const char* name;
  };
  const Case cases[] = {
      {{2026, 12, 3, 16, 23, 5, 9, 0}, "lvconsolelog.20261216.230509.log"},
      {{2027, 1, 6, 2, 3, 4, 5, 999}, "lvconsolelog.20270102.030405.log"},
  };
  for (const Case& c : cases) EXPECT_EQ(ConsoleLogFileName(c.start), c.name);
}

// The start-up in a process whose user configuration folder is a fresh temporary folder and whose
// clock and time zone are fixed.
class ConsoleLogStartupTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    configHome_ = fs::temp_directory_path() / ("console-start-" + std::to_string(std::random_device{}()));
    setenv("XDG_CONFIG_HOME", configHome_.c_str(), 1);
    // POSIX counts zones westward, so -1 means one hour east of UTC; tzset makes the C library
    // take it up.
    setenv("TZ", "CET-1", 1);
    tzset();
  }
  static void TearDownTestSuite() { fs::remove_all(configHome_); }

  static fs::path configHome_;
  // Declared before the override that refers to it, so it is built first and destroyed last.
  os::ManualClock clock_{1000, os::UtcTime{sys_days{year{2026} / 12 / 16} + 23h + 5min + 9s}};
  os::ScopedClockOverride useClock_{clock_};
};

fs::path ConsoleLogStartupTest::configHome_;

TEST_F(ConsoleLogStartupTest, OpensTheLogNamedFromTheLocalStartTimeInTheConsoleLogFolder) {
  OpenConsoleLogAtStartup();
  GetLogManager().LogInfo("running");
  // Closing adds the last line checked below, so it has to come before the file is read.
  CloseConsoleLogAtExit();
  // 23:05:09 UTC is 00:05:09 on the next day in the zone one hour east.
  const fs::path log = configHome_ / "Lumivane/5/Console/consolelogs/lvconsolelog.20261217.000509.log";
  ASSERT_TRUE(fs::exists(log));
  std::ifstream in(log, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  EXPECT_NE(content.str().find("17-12  00:05:09  INFO   : running\r\n"), std::string::npos);
  EXPECT_NE(content.str().find("INFO   : * MANAGEMENT CONSOLE CLOSED!*\r\n"), std::string::npos);
}

}  // namespace
