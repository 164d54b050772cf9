#include "foundation/crash/crash_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/tests/file_text.h"

namespace {

namespace fs = std::filesystem;

using os::testing::ReadWholeFile;

std::vector<fs::path> Reports(const fs::path& folder) {
  std::vector<fs::path> reports;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".mdmp") reports.push_back(entry.path());
  }
  return reports;
}

// A user's configuration folder with a console log that already holds some lines.
class CrashReport : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    folder_ = fs::temp_directory_path() / ("crash-report-" + std::to_string(getpid()) + "-" +
                                           std::to_string(counter++));
    fs::create_directories(folder_);
    log_ = folder_ / "lvconsolelog.test.log";
    std::ofstream(log_, std::ios::binary) << "17-12  02:00:00  INFO   : connected to 127.0.0.1\r\n";
  }
  void TearDown() override { fs::remove_all(folder_); }

  CrashReportSettings Settings() const {
    return {folder_.string() + "/", log_.string(), "support@lumivane.local", nullptr};
  }

  fs::path folder_;
  fs::path log_;
};

[[noreturn]] void CrashWithSegmentationFault() {
  std::raise(SIGSEGV);
  std::abort();
}

TEST_F(CrashReport, AFatalSignalLeavesAReportWithoutMemoryAndEndsWithCodeOne) {
  EXPECT_EXIT(
      {
        InstallCrashFilter(Settings());
        CrashWithSegmentationFault();
      },
      ::testing::ExitedWithCode(1),
      "serious error and may be closed.*\r\nCrash dump created at: .*lvconsole\\.[0-9]{8}\\.[0-9]{6}\\.mdmp\\."
      "\r\nPlease, save the log file and the crash dump and report the problem to support@lumivane\\.local");

  const std::vector<fs::path> reports = Reports(folder_);
  ASSERT_EQ(reports.size(), 1u);
  struct stat status {};
  ASSERT_EQ(stat(reports[0].c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  const std::string report = ReadWholeFile(reports[0]);
  EXPECT_NE(report.find("Signal: 11 (SIGSEGV)"), std::string::npos) << report;
  EXPECT_NE(report.find("No memory image is written"), std::string::npos);
  EXPECT_NE(report.find("Backtrace:\n"), std::string::npos);
  EXPECT_NE(report.find("connected to 127.0.0.1"), std::string::npos) << "the log's tail";
  EXPECT_LT(report.size(), 64u * 1024) << "a report, not an image of memory";

  const std::string log = ReadWholeFile(log_);
  const std::regex line("[0-9]{2}-[0-9]{2}  [0-9]{2}:[0-9]{2}:[0-9]{2}  ERROR  : UnhandledExceptionFilter called\\.\\.\\.oops\r\n");
  EXPECT_TRUE(std::regex_search(log, line)) << log;
  EXPECT_NE(log.find("ERROR  : MiniDump::CreateMiniDump>>\r\n"), std::string::npos);
  EXPECT_NE(log.find("INFO   : Minidump '" + reports[0].string() + "' created successfully.\r\n"),
            std::string::npos)
      << log;
}

TEST_F(CrashReport, TheMessageHookShowsTheMessageInsteadOfStandardError) {
  EXPECT_EXIT(
      {
        CrashReportSettings settings = Settings();
        settings.notify = [](const char* message) {
          std::fprintf(stderr, "hook: %.40s\n", message);
        };
        InstallCrashFilter(settings);
        std::raise(SIGFPE);
      },
      ::testing::ExitedWithCode(1), "hook: The program encountered a serious error");
  ASSERT_EQ(Reports(folder_).size(), 1u);
  EXPECT_NE(ReadWholeFile(Reports(folder_)[0]).find("Signal: 8 (SIGFPE)"), std::string::npos);
}

TEST_F(CrashReport, AReportThatCannotBeCreatedIsLoggedAndTheProcessStillEnds) {
  EXPECT_EXIT(
      {
        CrashReportSettings settings = Settings();
        settings.reportFolder = (folder_ / "missing").string() + "/";
        InstallCrashFilter(settings);
        std::raise(SIGBUS);
      },
      ::testing::ExitedWithCode(1), "Crash dump created at: .*missing/lvconsole\\.");
  EXPECT_TRUE(Reports(folder_).empty());
  const std::string log = ReadWholeFile(log_);
  EXPECT_NE(log.find("ERROR  : Cannot create minidump file '" + (folder_ / "missing").string() +
                     "/lvconsole."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("': No such file or directory.\r\n"), std::string::npos) << log;
}

TEST_F(CrashReport, ABreakpointIsPassedOnWithoutAReport) {
  InstallCrashFilter(Settings());
  EXPECT_EQ(UnhandledCrashFilter(SIGTRAP, nullptr), 0);
  EXPECT_TRUE(Reports(folder_).empty());
  EXPECT_NE(ReadWholeFile(log_).find("UnhandledExceptionFilter called...oops"), std::string::npos);
  // Leave the process's fatal signals as they were for the other tests.
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(signal, SIG_DFL);
}

TEST(CrashMessage, NamesTheReportAndTheSupportAddress) {
  EXPECT_EQ(CrashMessageText("/home/u/.config/lvconsole.20261217.021500.mdmp", "help@example.invalid"),
            "The program encountered a serious error and may be closed.\r\n"
            "Crash dump created at: /home/u/.config/lvconsole.20261217.021500.mdmp.\r\n"
            "Please, save the log file and the crash dump and report the problem to "
            "help@example.invalid");
}

}  // namespace
