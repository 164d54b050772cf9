/*
 * Runs the log manager against real files and compares the text found on disk. A manual clock
 * stands still at one second, so the stamp before each line is a constant and whole lines can be
 * compared. Most of the work goes through the fixture's own log in a temporary folder of its own.
 * The tests of the process-wide log release it before they end, because it would otherwise carry
 * its state into later tests.
 */
#include "console/services/log_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_tree_paths.h"
#include "platform/os/clock.h"
#include "platform/os/tests/file_text.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Day-month, two blanks, time, two blanks: the fixture's 2026-12-16 23:05:09 gives "16-12
// 23:05:09  ". Changing the clock there means changing this text, the name below and the pattern
// in the thread test.
constexpr char kStamp[] = "16-12  23:05:09  ";
constexpr char kLogName[] = "lvconsolelog.20261216.230509.log";

using os::testing::ReadWholeFile;

// Cuts at CR LF only, so a lone line feed would stay inside its line. For "a\r\nb\r\n" the result
// is "a" and "b" and start ends at 6, the size; an unfinished tail is not returned but fails the
// check.
std::vector<std::string> SplitLines(const std::string& content) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = content.find("\r\n"); end != std::string::npos;
       start = end + 2, end = content.find("\r\n", start)) {
    lines.push_back(content.substr(start, end - start));
  }
  EXPECT_EQ(start, content.size()) << "the log does not end with CR LF";
  return lines;
}

// A log in a fresh folder, stamped by a manual clock at 2026-12-16 23:05:09 in the UTC zone.
class LogManagerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("TZ", "UTC0", 1);
    // The C library takes up a changed TZ reliably only through tzset; the expected stamps are
    // valid for UTC alone.
    tzset();
  }
  void SetUp() override {
    // The random number keeps test processes that run at the same time out of each other's
    // folders.
    folder_ = fs::temp_directory_path() / ("console-log-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
  }
  // This runs before log_ is destroyed, so a test that never stops its log has the file removed
  // while it is still open, which POSIX allows.
  void TearDown() override { fs::remove_all(folder_); }

  std::string Folder() const { return folder_.string() + "/"; }
  // Tests call this while the log is still open, so a line has to be in the file by the time the
  // logging call returns.
  std::vector<std::string> Lines(const char* name = kLogName) const {
    return SplitLines(ReadWholeFile(folder_ / name));
  }
  // The lines after the four header lines.
  std::vector<std::string> BodyLines() const {
    std::vector<std::string> lines = Lines();
    EXPECT_GE(lines.size(), 4u);
    return std::vector<std::string>(lines.begin() + 4, lines.end());
  }
  void Touch(const std::string& name, const std::string& content = "old") const {
    // The temporary stream is closed at the end of the statement, so the content is on disk before
    // the log is opened.
    std::ofstream(folder_ / name, std::ios::binary) << content;
  }

  os::ManualClock clock_{1000, os::UtcTime{sys_days{year{2026} / 12 / 16} + 23h + 5min + 9s}};
  // Must follow clock_, which it refers to, and precede log_, so that the manual time is in force
  // for the log's whole life.
  os::ScopedClockOverride useClock_{clock_};
  fs::path folder_;
  LogManager log_;
};

TEST_F(LogManagerTest, OpenWritesTheBannerVersionAndSystemLines) {
  log_.Open(kLogName, Folder(), true);
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], std::string(kStamp) + "INFO   : * MANAGEMENT CONSOLE STARTED!*");
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test; the build details after it are left open.
  EXPECT_EQ(lines[1].rfind(std::string(kStamp) + "INFO   : Current Version 8,0,0,9928 (Build ", 0), 0u)
      << lines[1];
  EXPECT_EQ(lines[2], std::string(kStamp) + "INFO   : ComCtl32.dll version 0.0.0( Platform ID 0).");
  EXPECT_EQ(lines[3].rfind(std::string(kStamp) + "INFO   : OS version ", 0), 0u) << lines[3];
  EXPECT_EQ(lines[3].back(), '.');
}

TEST_F(LogManagerTest, EveryKindOfLineHasItsLayout) {
  log_.Open(kLogName, Folder(), true);
  // The code is printed in hexadecimal: 87 is 5 * 16 + 7, hence "57". With code 0, as in the next
  // call, the code part is left out.
  log_.LogError(87, "x");
  log_.LogError(0, "%s failed with %d", "Connect", -3);
  // A warning is plain text, not a format, so its percent signs need no doubling.
  log_.LogWarning("100% %s kept as text");
  // Only the format string is expanded; percent signs that arrive in an argument are written as
  // they are.
  log_.LogInfo("server %s", "%n%s");
  const unsigned char bytes[] = {0x0A, 0xFF};
  log_.LogBuffer(bytes, sizeof bytes, "m");
  // A length of 0 still writes a line, with nothing between the quotes.
  log_.LogBuffer(bytes, 0, "none");
  log_.LogEnter("in");
  log_.LogLeave("out");
  const std::string s = kStamp;
  const std::vector<std::string> expected = {
      s + "ERROR  : code [ 57 ]x",
      s + "ERROR  : Connect failed with -3",
      s + "WARNING: 100% %s kept as text",
      s + "INFO   : server %n%s",
      s + "INFO   : m buffer=\"0AFF\"",
      s + "INFO   : none buffer=\"\"",
      s + "------>> in",
      s + "<<------ out",
  };
  EXPECT_EQ(BodyLines(), expected);
}

TEST_F(LogManagerTest, WritesOutsideAnOpenLogAreDroppedAndStopClosesOnce) {
  log_.LogInfo("before open");
  // An empty name opens nothing and creates no file, and the manager can still be opened properly
  // afterwards.
  log_.Open("", Folder(), true);
  log_.LogInfo("after an empty name");
  EXPECT_TRUE(fs::is_empty(folder_));

  log_.Open(kLogName, Folder(), true);
  // While a log is open another Open is ignored, so "inside" goes to the first file.
  log_.Open("second.log", Folder(), true);
  EXPECT_FALSE(fs::exists(folder_ / "second.log"));
  log_.LogInfo("inside");
  log_.Stop();
  // The first Stop writes the closing line; the second finds the log closed and adds none.
  log_.Stop();
  log_.LogInfo("after stop");
  const std::vector<std::string> body = BodyLines();
  const std::vector<std::string> expected = {std::string(kStamp) + "INFO   : inside",
                                             std::string(kStamp) + "INFO   : * MANAGEMENT CONSOLE CLOSED!*"};
  EXPECT_EQ(body, expected);
}

TEST_F(LogManagerTest, OpenKeepsOnlyTheNewestTenOlderLogs) {
  std::vector<std::string> older;
  for (int day = 1; day <= 12; ++day) {
    char name[64];
    // Two digits for the day keep the order of the names the same as the order of the dates.
    std::snprintf(name, sizeof name, "lvconsolelog.202612%02d.120000.log", day);
    older.push_back(name);
    Touch(name);
  }
  // Neither this file, with another prefix, nor the next, with another extension, is treated as an
  // old log to remove.
  Touch("other.log");
  Touch("lvconsolelog.20261201.120000.bak");
  // Of the twelve older logs those of the 1st and 2nd go and those of the 3rd to 12th stay; with
  // the new file that makes eleven logs.
  log_.Open(kLogName, Folder(), true);
  EXPECT_FALSE(fs::exists(folder_ / older[0]));
  EXPECT_FALSE(fs::exists(folder_ / older[1]));
  for (size_t i = 2; i < older.size(); ++i) EXPECT_TRUE(fs::exists(folder_ / older[i])) << older[i];
  EXPECT_TRUE(fs::exists(folder_ / "other.log"));
  EXPECT_TRUE(fs::exists(folder_ / "lvconsolelog.20261201.120000.bak"));
  EXPECT_TRUE(fs::exists(folder_ / kLogName));
}

TEST_F(LogManagerTest, ASecondStartInTheSameSecondKeepsThePreviousLogAsBackup) {
  Touch(kLogName, "previous run");
  // The backup has the log's name with "bak" for "log". One that exists already is replaced, so
  // only the latest earlier run survives.
  Touch("lvconsolelog.20261216.230509.bak", "older backup");
  log_.Open(kLogName, Folder(), true);
  EXPECT_EQ(ReadWholeFile(folder_ / "lvconsolelog.20261216.230509.bak"), "previous run");
  // Four lines are just the header, so the old text was moved away and not appended to.
  EXPECT_EQ(Lines().size(), 4u);
}

TEST_F(LogManagerTest, WithoutBackupTheOldContentIsReplaced) {
  Touch(kLogName, "previous run");
  log_.Open(kLogName, Folder(), false);
  EXPECT_FALSE(fs::exists(folder_ / "lvconsolelog.20261216.230509.bak"));
  EXPECT_EQ(Lines().size(), 4u);
}

TEST_F(LogManagerTest, CreatesAMissingFolderButNotAMissingParent) {
  // The folder is given without a closing slash and does not exist yet; Open has to supply both
  // the separator and the folder.
  log_.Open(kLogName, Folder() + "consolelogs", true);
  EXPECT_EQ(Lines("consolelogs/lvconsolelog.20261216.230509.log").size(), 4u);

  // A manager of its own is needed here, since log_ is open by now and would ignore the call
  // whatever the folder.
  LogManager unopenable;
  unopenable.Open(kLogName, Folder() + "missing/consolelogs/", true);
  unopenable.LogInfo("dropped");
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

TEST_F(LogManagerTest, AFailedBackupLeavesTheLogClosed) {
  Touch(kLogName, "previous run");
  // A folder where the backup would go cannot be deleted as a file.
  fs::create_directory(folder_ / "lvconsolelog.20261216.230509.bak");
  log_.Open(kLogName, Folder(), true);
  log_.LogInfo("dropped");
  // When the earlier log cannot be set aside it is left untouched, and the new run goes without a
  // log rather than overwrite it.
  EXPECT_EQ(ReadWholeFile(folder_ / kLogName), "previous run");
}

TEST_F(LogManagerTest, LinesFromManyThreadsNeverInterleave) {
  log_.Open(kLogName, Folder(), true);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 200; ++i) log_.LogInfo("thread %d line %d of a longer message", t, i);
    });
  }
  // All writers must be finished before the file is read, or the count of 4 * 200 = 800 lines
  // would not hold.
  for (std::thread& thread : threads) thread.join();
  const std::vector<std::string> body = BodyLines();
  ASSERT_EQ(body.size(), 800u);
  std::vector<std::vector<bool>> seen(4, std::vector<bool>(200, false));
  for (const std::string& line : body) {
    int thread = -1;
    int index = -1;
    // Blanks in a scanf pattern match any run of white space, so this only extracts the two
    // numbers; the comparison below checks the exact text.
    ASSERT_EQ(std::sscanf(line.c_str(), "16-12  23:05:09  INFO   : thread %d line %d", &thread, &index), 2)
        << line;
    // Stops the test before a garbled number could be used as an index into seen.
    ASSERT_TRUE(thread >= 0 && thread < 4 && index >= 0 && index < 200) << line;
    EXPECT_EQ(line, std::string(kStamp) + "INFO   : thread " + std::to_string(thread) + " line " +
                        std::to_string(index) + " of a longer message");
    // With 800 lines, all in range and none repeated, each of the 800 messages is there exactly
    // once.
    EXPECT_FALSE(seen[thread][index]) << line;
    seen[thread][index] = true;
  }
}

TEST_F(LogManagerTest, ScopeTracerAndProcessWideLog) {
  GetLogManager().Open(kLogName, Folder(), true);
  EXPECT_FALSE(GetLogManager().IsTraceEnabled());
  GetLogManager().SetTraceEnabled(true);
  EXPECT_TRUE(GetLogManager().IsTraceEnabled());
  {
    LogEnterLeave scope("ConsoleFrontController::Connect");
    GetLogManager().LogInfo("inside");
  }
  // Closes the log with its closing line. The next GetLogManager call yields a new manager, closed
  // and with tracing off.
  ReleaseLogManager();
  EXPECT_FALSE(GetLogManager().IsTraceEnabled());
  GetLogManager().LogInfo("dropped by the new, closed log");
  // Releases the manager that the two calls above brought into being; it was never opened, so it
  // adds nothing to the file.
  ReleaseLogManager();
  const std::string s = kStamp;
  const std::vector<std::string> expected = {
      s + "INFO   : >>> ConsoleFrontController::Connect", s + "INFO   : inside",
      s + "INFO   : <<< ConsoleFrontController::Connect",
      s + "INFO   : * MANAGEMENT CONSOLE CLOSED!*"};
  EXPECT_EQ(BodyLines(), expected);
}

// The foundation and the control client write through the process's log sink; the
// process-wide log installs itself as that sink, and a released one no longer receives lines.
TEST_F(LogManagerTest, TheProcessWideLogIsTheProcessLogSink) {
  GetLogManager().Open(kLogName, Folder(), true);
  // The reference is used again after the release below, so it has to name an object that outlives
  // the log manager.
  ILogSink& sink = ProcessLogSink();
  sink.Error("Function \"XmlElement::CreateNodeText\" failed!");
  sink.Info("socket connected");
  EXPECT_FALSE(sink.IsTraceEnabled());
  GetLogManager().SetTraceEnabled(true);
  EXPECT_TRUE(sink.IsTraceEnabled());
  ReleaseLogManager();
  sink.Info("dropped: no log is installed");
  EXPECT_FALSE(sink.IsTraceEnabled());
  const std::string s = kStamp;
  const std::vector<std::string> expected = {
      s + "ERROR  : Function \"XmlElement::CreateNodeText\" failed!",
      s + "INFO   : socket connected",
      s + "INFO   : * MANAGEMENT CONSOLE CLOSED!*"};
  EXPECT_EQ(BodyLines(), expected);
}

TEST_F(LogManagerTest, AnEmptyFolderMeansLVLogsBesideTheProgram) {
  const fs::path fallback = fs::path(LUMIVANE_BINARY_DIR) / "tests" / "LVLogs";
  // This folder is not the fixture's and stays after the test, so a random name avoids clashes and
  // only this one file is removed.
  const std::string name = "lvconsolelog.fallback-" + std::to_string(std::random_device{}()) + ".log";
  log_.Open(name, "", true);
  log_.Stop();
  EXPECT_TRUE(fs::exists(fallback / name));
  fs::remove(fallback / name);
}

}  // namespace
