// A fault that ends the daemon leaves its report in the node's log folder and on standard
// error: the signal and the stack of the thread it hit, frame by frame. The daemon still ends
// by that signal, so whoever watches it (the service manager, a core dump) sees what they saw
// without the report. Each crash adds its report to the file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/storage_service/e2e/tests/daemon_process.h"
#include "tests/support/child_process.h"

namespace storage_service::e2e {
namespace {

TEST(CrashReportTest, AFatalSignalLeavesTheStackInTheLogFolderAndStillEndsTheDaemon) {
  TemporaryFolder folder;
  const std::string report_path = folder.path() + "/logs/crash.log";
  const struct {
    int signal;
    const char* heading;
  } rows[] = {
      {SIGSEGV, "fatal signal 11 (SIGSEGV)"},
      {SIGABRT, "fatal signal 6 (SIGABRT)"},
      {SIGBUS, "fatal signal 7 (SIGBUS)"},
  };
  size_t reports = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.heading);
    test_support::ChildProcess daemon;
    std::string error;
    ASSERT_TRUE(daemon.Start(DaemonPath(), LoopbackArguments(folder.path()), &error)) << error;
    ASSERT_TRUE(daemon.WaitForLine("ready ", 60'000)) << daemon.output();
    EXPECT_EQ(daemon.Stop(row.signal), 128 + row.signal) << "the daemon ends by the signal: " << daemon.output();
    ++reports;

    std::ifstream file(report_path);
    const std::string report((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Occurrences(report, "end of the report\n"), reports) << "each crash adds its report: " << report;
    const size_t heading = report.rfind("fatal signal ");
    ASSERT_NE(heading, std::string::npos) << report;
    const std::string last = report.substr(heading);
    EXPECT_EQ(last.rfind(row.heading, 0), 0u) << last;
    EXPECT_NE(last.find("the thread's stack:\n"), std::string::npos) << last;
    // Frames of the program and of the libraries it runs on, each with its address.
    EXPECT_GE(Occurrences(last, "[0x"), 3u) << last;
    EXPECT_NE(last.find("libc.so"), std::string::npos) << last;
    EXPECT_NE(daemon.output().find(row.heading), std::string::npos) << "also on standard error: " << daemon.output();
  }
  struct stat status {};
  ASSERT_EQ(stat(report_path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u) << "the node's logs are its user's alone";
}

}  // namespace
}  // namespace storage_service::e2e
