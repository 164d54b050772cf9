// A fault of the program itself, not a signal sent to it: the report names the faulting
// address, comes also when the main thread's stack has overflowed (the handler has a stack of
// its own), and the process still dies of the signal. Each case runs in a child process of the
// test (a death test), since the fault ends the process that has it.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/os/crash_report.h"
#include "platform/os/tests/temp_folder.h"

namespace {

// A null pointer the compiler cannot see through.
int* volatile g_nowhere = nullptr;

[[noreturn]] void WriteThroughNull() {
  *g_nowhere = 1;
  std::abort();  // not reached: the write faults
}

// Recursion that only the stack's end stops: every frame keeps its buffer.
volatile bool g_deeper = true;
int Overflow(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  return g_deeper ? Overflow(depth + 1) + frame[0] : frame[0];
}

TEST(CrashReportTest, AFaultOfTheProgramIsReportedWithItsAddressAndStillEndsIt) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitized build keeps the sanitizer's report";
#endif
  // The child is a fork of this process, so it writes to this test's folder.
  GTEST_FLAG_SET(death_test_style, "fast");
  os::testing::TempFolder folder;
  const std::string path = folder.path() + "/crash.log";
  EXPECT_EXIT(
      {
        os::InstallCrashReport(path);
        WriteThroughNull();
      },
      ::testing::KilledBySignal(SIGSEGV),
      "fatal signal 11 \\(SIGSEGV\\) in process [0-9]+, thread [0-9]+ \"[^\"]*\", at address 0x0, [0-9]+ s after "
      "1970 \\(UTC\\); the thread's stack:\n(.*\n)+end of the report\n");
  EXPECT_EXIT(
      {
        os::InstallCrashReport(path);
        Overflow(0);
      },
      ::testing::KilledBySignal(SIGSEGV), "fatal signal 11 \\(SIGSEGV\\)(.*\n)+end of the report\n");
  // A path too long to keep is refused, and the report still comes on standard error.
  EXPECT_EXIT(
      {
        if (os::InstallCrashReport(folder.path() + "/" + std::string(5000, 'x'))) std::exit(3);
        WriteThroughNull();
      },
      ::testing::KilledBySignal(SIGSEGV), "fatal signal 11 \\(SIGSEGV\\)(.*\n)+end of the report\n");
  std::ifstream file(path);
  const std::string reports((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(reports.find("at address 0x0,"), std::string::npos) << reports;
  // The program's own frames show as offsets (it exports no symbols), for addr2line.
  EXPECT_NE(reports.find("platform_os_tests(+0x"), std::string::npos) << "the program's frames: " << reports;
  size_t ends = 0;
  for (size_t at = reports.find("end of the report\n"); at != std::string::npos;
       at = reports.find("end of the report\n", at + 1)) {
    ++ends;
  }
  EXPECT_EQ(ends, 2u) << "both reports in the file: " << reports;
}

}  // namespace
