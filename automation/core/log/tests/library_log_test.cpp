/*
 * Drives the library log through real files and compares their whole text, which the fixture's
 * fixed clock makes predictable. A typical test enables a log on a temporary folder, writes to it,
 * disables it and reads the file back between the opening and the closing line. Some tests use the
 * process-wide log, which LogEnterLeave needs, and others a local LogManager with a state of its
 * own. The file has to be closed by Disable or Destroy before it is compared, since the closing
 * line is written then.
 */
#include "automation/core/log/library_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "automation/core/log/log_enter_leave.h"
#include "automation/core/log/tests/log_fixture.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/os/file_system.h"

namespace {

using lumivanex::LogEnterLeave;
using lumivanex::LogManager;

// Every way of writing is tried on a log that was never enabled, the scope trace included.
TEST_F(LogFileTest, WhileOffNothingIsWrittenAndNoFileIsMade) {
  LogManager& log = LogManager::Instance();
  EXPECT_FALSE(log.IsEnabled());
  log.LogInfo("info %d", 1);
  log.LogError(5, "error");
  log.LogFunction(1, "trace");
  log.Info("sink");
  { LogEnterLeave scope("CLumivaneServer::Connect"); }
  EXPECT_FALSE(log.IsTraceEnabled());
  std::vector<os::DirectoryEntry> entries;
  // The folder exists but holds nothing, which the listing answers with kErrorFileNotFound; a file
  // made by one of the calls above would turn this into success.
  EXPECT_EQ(os::ListFolder(folder_.path(), "*", &entries), os::kErrorFileNotFound);
}

TEST_F(LogFileTest, LinesCarryTheirKindPrefixAndTheCodeBeforeTheMessage) {
  LogManager& log = LogManager::Instance();
  log.Enable("auto.log", Folder(), false, 1);
  ASSERT_TRUE(log.IsEnabled());
  log.LogInfo("Added host to ServerStorage %s", "10.0.0.5:3261");
  log.LogError(5, "%s", "The IP address is empty.");
  // Codes are written in hexadecimal without a prefix, so this one reads "code [ 80040005 ]"; the
  // code 0 below drops the bracketed part altogether.
  log.LogError(0x80040005, "Error: %d", -1);
  log.LogError(0, "no code");
  log.Error("from the client");
  // Info and Error take finished text, unlike LogInfo and LogError, so the percent signs must
  // reach the file unchanged.
  log.Info("100% of a reply, %s not a format");
  log.LogFunction(1, "level %d", 1);
  // A trace is written when its level is not above the enabled one: 1 passes at level 1 and 2 is
  // dropped.
  log.LogFunction(2, "above the level");
  log.Disable();
  EXPECT_FALSE(log.IsEnabled());
  const std::string e = std::string(kStamp) + "ERROR  : ";
  EXPECT_EQ(Read(Path("auto.log")),
            Opening() + Info("Added host to ServerStorage 10.0.0.5:3261") +
                e + "code [ 5 ]The IP address is empty.\n" +
                e + "code [ 80040005 ]Error: -1\n" +
                e + "no code\n" + e + "from the client\n" +
                Info("100% of a reply, %s not a format") +
                kStamp + "FUNC   : level 1\n" + Closing());
}

// Scope traces are written at level 3, so the levels 1 and 2 leave only the opening and closing
// lines.
TEST_F(LogFileTest, EnterAndLeaveTracesFollowTheLevel) {
  const struct {
    int level;
    std::string traces;
  } cases[] = {
      {1, ""},
      {2, ""},
      {3, std::string(kStamp) + "FUNC   : >>> CLumivaneX::CreateServer\n" + kStamp +
              "FUNC   : <<< CLumivaneX::CreateServer\n"},
  };
  for (const auto& c : cases) {
    LogManager& log = LogManager::Instance();
    log.Enable("trace.log", Folder(), false, c.level);
    { LogEnterLeave scope("CLumivaneX::CreateServer"); }
    // Ends the log in each pass; were it still on, the next Enable would change nothing and the
    // new level would not apply.
    LogManager::Destroy();
    EXPECT_EQ(Read(Path("trace.log")), Opening() + c.traces + Closing()) << c.level;
  }
}

TEST_F(LogFileTest, AppendExtendsAnExistingFileAndOtherwiseItIsMadeAnew) {
  const std::string old = "earlier line\n";
  const struct {
    bool append;
    bool existing;
    std::string expected;
  } cases[] = {
      {true, true, old + Opening() + Closing()},
      {false, true, Opening() + Closing()},
      {true, false, Opening() + Closing()},
      {false, false, Opening() + Closing()},
  };
  for (const auto& c : cases) {
    // Each case starts without the file. The result is not checked, because in the first pass
    // there is nothing to remove.
    os::RemoveFile(Path("a.log"));
    if (c.existing) WriteFile(Path("a.log"), old);
    LogManager log;
    log.Enable("a.log", Folder(), c.append, 1);
    log.Disable();
    EXPECT_EQ(Read(Path("a.log")), c.expected) << c.append << c.existing;
  }
}

TEST_F(LogFileTest, ASecondEnableChangesNeitherTheFileNorTheLevel) {
  LogManager log;
  log.Enable("first.log", Folder(), false, 1);
  // Differs from the first call in both name and level, so a change of either would show: in a
  // second file or in the level 3 line.
  log.Enable("second.log", Folder(), false, 3);
  log.LogFunction(3, "not written");
  log.Disable();
  EXPECT_EQ(Read(Path("first.log")), Opening() + Closing());
  os::FileInfo info;
  EXPECT_EQ(os::QueryFileInfo(Path("second.log"), &info), os::kErrorFileNotFound);

  // Off again, it may be switched on anew, with the new settings.
  log.Enable("second.log", Folder(), false, 3);
  log.LogFunction(3, "written");
  log.Disable();
  EXPECT_EQ(Read(Path("second.log")),
            Opening() + kStamp + "FUNC   : written\n" + Closing());
}

TEST_F(LogFileTest, AnEmptyFileNameLeavesTheLogOff) {
  LogManager log;
  log.Enable("", Folder(), false, 1);
  EXPECT_FALSE(log.IsEnabled());
}

TEST_F(LogFileTest, WhileOpenOthersMayReadButNotWrite) {
  LogManager log;
  log.Enable("shared.log", Folder(), true, 1);
  ASSERT_TRUE(log.IsEnabled());

  os::File reader;
  // Sharing is agreed from both sides: the reader has to allow writing, since the log already
  // holds the file open for it.
  EXPECT_EQ(reader.Open(Path("shared.log"), os::kAccessRead, os::kShareAll,
                        os::FileDisposition::kOpenExisting),
            os::kErrorSuccess);
  os::File writer;
  EXPECT_EQ(writer.Open(Path("shared.log"), os::kAccessWrite, os::kShareAll,
                        os::FileDisposition::kOpenExisting),
            os::kErrorSharingViolation);
  // Removing the file is refused too, so its name stays bound to the open log.
  EXPECT_EQ(os::RemoveFile(Path("shared.log")), os::kErrorSharingViolation);

  // The rule holds between two logs of one process as well; the second stays off instead of mixing
  // its lines into the file.
  LogManager second;
  second.Enable("shared.log", Folder(), true, 1);
  EXPECT_FALSE(second.IsEnabled());
  // Enable reports a failure only through IsEnabled and the thread's last error.
  // CLumivaneX::EnableLog builds its error text from that value, so it has to survive the
  // IsEnabled call.
  EXPECT_EQ(os::ThreadError(), os::kErrorSharingViolation) << "the reason is the last error";

  reader.Close();
  log.Disable();
  EXPECT_EQ(Read(Path("shared.log")), Opening() + Closing());
}

TEST_F(LogFileTest, AMissingFolderIsMadeOneLevelDeep) {
  LogManager log;
  log.Enable("x.log", folder_ / "new/", false, 1);
  EXPECT_TRUE(log.IsEnabled());
  log.Disable();
  EXPECT_EQ(Read(folder_ / "new/x.log"), Opening() + Closing());

  // Here both "one" and "two" are missing. Only the last level would be made, so the log stays
  // off, and the error names the path and not the file.
  log.Enable("x.log", folder_ / "one/two/", false, 1);
  EXPECT_FALSE(log.IsEnabled());
  EXPECT_EQ(os::ThreadError(), os::kErrorPathNotFound);
}

TEST_F(LogFileTest, AFolderThatIsAFileOrAFileThatIsAFolderLeavesTheLogOff) {
  WriteFile(Path("plain"), "x");
  ASSERT_EQ(os::MakeFolder(Path("dir.log")), os::kErrorSuccess);
  LogManager log;
  log.Enable("x.log", folder_ / "plain/", false, 1);
  EXPECT_FALSE(log.IsEnabled());
  log.Enable("dir.log", Folder(), true, 1);
  EXPECT_FALSE(log.IsEnabled());
  // The failed Enable must leave the file that stands in the folder's place as it was.
  EXPECT_EQ(Read(Path("plain")), "x");
}

TEST_F(LogFileTest, AHugeMessageIsOneWholeLine) {
  // 4 << 20 is 4,194,304 characters. The text goes once through the formatting of LogInfo and once
  // directly through Info, so a fixed buffer in either path would cut the line.
  const std::string huge(4 << 20, 'z');
  LogManager log;
  log.Enable("huge.log", Folder(), false, 1);
  log.LogInfo("%s", huge.c_str());
  log.Info(huge);
  log.Disable();
  EXPECT_EQ(Read(Path("huge.log")), Opening() + Info(huge) + Info(huge) + Closing());
}

TEST_F(LogFileTest, TheFolderIsAPlainPrefixOfTheFileName) {
  LogManager log;
  // Folder and name are joined without a separator: "logs-" and "auto.log" give "logs-auto.log" in
  // the temporary folder. A caller who means a folder has to end it with a slash.
  log.Enable("auto.log", folder_ / "logs-", false, 1);
  log.Disable();
  EXPECT_EQ(Read(folder_ / "logs-auto.log"), Opening() + Closing());
}

TEST_F(LogFileTest, AnEmptyFolderMeansTheUsersDataFolder) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied before setenv, which may invalidate the text getenv returned. Afterwards the pointer
  // only tells whether the variable was set at all.
  const std::string restore = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
  EXPECT_EQ(LogManager::DefaultFolder(), folder_.path() + "/LumivaneXLogs/");
  LogManager log;
  // The LumivaneXLogs folder does not exist yet, so this also covers making the default folder.
  log.Enable("auto.log", "", false, 1);
  log.Disable();
  if (saved) setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(Read(folder_ / "LumivaneXLogs/auto.log"), Opening() + Closing());
}

// Five console logs and, first in the listing, a link to a file elsewhere: the last two files
// stay, the others go, and neither the link nor what it points to is touched.
TEST_F(LogFileTest, EnablingKeepsTheLastTwoConsoleLogsAndLeavesLinksAlone) {
  os::testing::TempFolder elsewhere;
  WriteFile(elsewhere / "precious.log", "keep me");
  ASSERT_EQ(symlink((elsewhere / "precious.log").c_str(), Path("lvconsolelog.0.log").c_str()), 0);
  for (int i = 1; i <= 5; ++i) WriteFile(Path("lvconsolelog." + std::to_string(i) + ".log"), "x");
  // A folder whose name fits the pattern and sorts last. If it counted as one of the two logs to
  // keep, lvconsolelog.4.log would be missing below.
  ASSERT_EQ(os::MakeFolder(Path("lvconsolelog.9.log")), os::kErrorSuccess);
  WriteFile(Path("other.log"), "y");

  LogManager log;
  log.Enable("auto.log", Folder(), false, 1);
  log.Disable();

  std::vector<os::DirectoryEntry> entries;
  ASSERT_EQ(os::ListFolder(folder_.path(), "*", &entries), os::kErrorSuccess);
  std::vector<std::string> names;
  for (const os::DirectoryEntry& entry : entries) names.push_back(entry.name);
  // The names are compared in the order of the listing, so the test also relies on ListFolder
  // sorting them.
  EXPECT_EQ(names, (std::vector<std::string>{"auto.log", "lvconsolelog.0.log", "lvconsolelog.4.log",
                                             "lvconsolelog.5.log", "lvconsolelog.9.log",
                                             "other.log"}));
  EXPECT_EQ(Read(elsewhere / "precious.log"), "keep me");
  EXPECT_EQ(Read(Path("auto.log")), Opening() + Closing());
}

TEST_F(LogFileTest, IllFormedTextIsReplacedAndTheLineWrittenWhole) {
  LogManager log;
  log.Enable("u.log", Folder(), false, 1);
  // C3 A9 is well-formed UTF-8 and stays. FF and FE can never occur in UTF-8, so each becomes its
  // own replacement character, EF BF BD.
  log.LogInfo("%s", "caf\xC3\xA9 \xFF\xFE end");
  log.Disable();
  EXPECT_EQ(Read(Path("u.log")),
            Opening() + Info("caf\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD end") + Closing());
}

// Threads write, enable and disable at once on the process-wide log, first use included:
// every line in the file is whole.
TEST_F(LogFileTest, LinesOfManyThreadsNeverInterleave) {
  constexpr int kThreads = 8;
  constexpr int kLines = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      // Fetched inside the thread, so that the threads also compete for the first use of the
      // instance.
      LogManager& log = LogManager::Instance();
      for (int i = 0; i < kLines; ++i) {
        if (t == 0 && i % 100 == 0) log.Disable();
        // Does nothing while the log is on. After a Disable whichever thread comes first reopens
        // the file, and appending keeps the lines already there.
        log.Enable("many.log", Folder(), true, 3);
        log.LogInfo("thread %d line %d %s", t, i, std::string(200, 'a' + t).c_str());
        LogEnterLeave scope("CLumivaneServer::Refresh");
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  LogManager::Destroy();

  const std::string text = Read(Path("many.log"));
  // Group 5 takes the first letter of the filler and the back reference asks for 199 more of it,
  // 200 in all. A piece of another thread's line brings a different letter or breaks the pattern.
  const std::regex line(
      "16-12  23:05:09  (INFO   : (\\* LUMIVANEX LOG (STARTED|CLOSED)!\\*|thread (\\d) line \\d+ "
      "([a-h])\\5{199})|FUNC   : (>>>|<<<) CLumivaneServer::Refresh)");
  std::istringstream lines(text);
  // A pass writes up to three lines, one message and two traces, so 8 threads with 300 passes give
  // about 7200; the bound below is 4800.
  int count = 0;
  for (std::string one; std::getline(lines, one); ++count) {
    ASSERT_TRUE(std::regex_match(one, line)) << one;
  }
  // Only the few lines written between another thread's Disable and the writer's next Enable
  // are dropped.
  EXPECT_GT(count, kThreads * kLines * 2);
  EXPECT_EQ(text.substr(text.size() - Closing().size()), Closing());
}

}  // namespace
