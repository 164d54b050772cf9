// Log files in a temporary folder, stamped by a fixed clock at 2026-12-16 23:05:09 in a UTC
// local zone, so that lines are known byte for byte. The process-wide log is destroyed after
// each test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "automation/core/log/library_log.h"
#include "platform/os/clock.h"
#include "platform/os/tests/temp_folder.h"

class LogFileTest : public ::testing::Test {
 protected:
  // The stamp every line of these tests begins with.
  static constexpr char kStamp[] = "16-12  23:05:09  ";

  static void SetUpTestSuite() {
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  void TearDown() override { lumivanex::LogManager::Destroy(); }

  // The folder as the log takes it: a prefix ending with its separator.
  std::string Folder() const { return folder_.path() + "/"; }
  std::string Path(const std::string& name) const { return folder_ / name; }

  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Info(const std::string& message) {
    return std::string(kStamp) + "INFO   : " + message + "\n";
  }
  static std::string Opening() { return Info("* LUMIVANEX LOG STARTED!*"); }
  static std::string Closing() { return Info("* LUMIVANEX LOG CLOSED!*"); }

  os::testing::TempFolder folder_;
  os::ManualClock clock_{
      1000, os::UtcTime{std::chrono::sys_days{std::chrono::year{2026} / 12 / 16} +
                        std::chrono::hours(23) + std::chrono::minutes(5) +
                        std::chrono::seconds(9)}};
  os::ScopedClockOverride useClock_{clock_};
};
