// The main every test program shares: a test that faults leaves, in its output, the signal, the
// thread it hit by name and its stack down to the faulting function, file and line, and the
// program still dies of the signal. Each case runs one test of a program of faulting tests on
// that main (test_main/probe) as a child.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "build_tree_paths.h"
#include "tests/support/child_process.h"

namespace test_support {
namespace {

const std::string kFaultingTests = LUMIVANE_BINARY_DIR "/tests/tests_support_faulting_tests";

// The line of `text` that holds `part`, empty when none does.
std::string LineWith(const std::string& text, const std::string& part) {
  const size_t found = text.find(part);
  if (found == std::string::npos) return "";
  const size_t start = text.rfind('\n', found) + 1;  // npos + 1 is 0
  return text.substr(start, text.find('\n', found) - start);
}

TEST(TestMainTest, AFaultNamesItsThreadAndFunctionAndStillEndsTheProgram) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitized build keeps the sanitizer's report";
#endif
  struct Case {
    const char* test;
    int signal;
    const char* thread;    // as the report's heading names it
    const char* function;  // the frame the stack must show in the program's source
  } cases[] = {
      {"InTheMainThread", SIGSEGV, "\"tests_support_f\"", "::WriteThroughNull() at "},
      {"InANamedThread", SIGSEGV, "\"fault worker\"", "::WriteThroughNull() at "},
      {"Aborting", SIGABRT, "\"tests_support_f\"", "::GiveUp() at "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.test);
    const ChildProcess::RunResult run =
        ChildProcess::Run(kFaultingTests, {std::string("--gtest_filter=Fault.") + c.test});
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.exit_status, 128 + c.signal) << run.output;
    const std::string heading = LineWith(run.output, "fatal signal " + std::to_string(c.signal) + " (");
    EXPECT_NE(heading.find(std::string(", thread ")), std::string::npos) << run.output;
    EXPECT_NE(heading.find(c.thread), std::string::npos) << run.output;
    EXPECT_NE(LineWith(run.output, c.function).find("tests/support/test_main/probe/faulting_tests.cpp:"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("end of the report\n"), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace test_support
