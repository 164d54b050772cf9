#include "tests/support/child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "build_tree_paths.h"

namespace test_support {
namespace {

const std::string kProbe = LUMIVANE_BINARY_DIR "/tests/platform_os_service_probe";

TEST(ChildProcessTest, FeedsStandardInputAndWaitsForTheExit) {
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start(kProbe, {"--copy-input"}, &error, ChildProcess::Input::kPipe)) << error;
  ASSERT_TRUE(child.WaitForLine("ready ", 30'000)) << child.output();
  EXPECT_TRUE(child.WriteInput("first line\n"));
  EXPECT_TRUE(child.WaitForLine("first line", 30'000)) << "written at once, not at the close";
  EXPECT_TRUE(child.WriteInput("second line\n"));
  child.CloseInput();
  EXPECT_EQ(child.WaitForExit(30'000), 0);
  EXPECT_FALSE(child.IsRunning());
  EXPECT_EQ(child.pid(), -1);
  EXPECT_TRUE(child.output().ends_with("first line\nsecond line\n")) << child.output();
  EXPECT_FALSE(child.WriteInput("too late")) << "the input is closed";
  EXPECT_EQ(child.WaitForExit(0), std::nullopt) << "nothing runs any more";
}

TEST(ChildProcessTest, WaitForExitLeavesARunningProgramRunning) {
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start(kProbe, {}, &error)) << error;
  ASSERT_TRUE(child.WaitForLine("ready ", 30'000)) << child.output();
  EXPECT_EQ(child.WaitForExit(0), std::nullopt);
  EXPECT_TRUE(child.IsRunning());
  EXPECT_FALSE(child.WriteInput("x")) << "started without an input pipe";
  EXPECT_EQ(child.Stop(SIGKILL), 128 + SIGKILL);
  EXPECT_EQ(child.Stop(SIGKILL), -1);
}

// A child that ended by itself reads as gone before anyone waits for it, so a check that a
// server still runs catches its crash; its exit status stays for the wait, and the object
// starts a new run.
TEST(ChildProcessTest, AChildThatEndedIsNotRunningBeforeItIsWaitedFor) {
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start(kProbe, {"--copy-input"}, &error, ChildProcess::Input::kPipe)) << error;
  ASSERT_TRUE(child.WaitForLine("ready ", 30'000)) << child.output();
  const pid_t pid = child.pid();
  child.CloseInput();
  // Its end, learnt without reaping it (or after the reaper did: then it is no child any more).
  siginfo_t ended{};
  ASSERT_TRUE(waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT) == 0 || errno == ECHILD);
  EXPECT_FALSE(child.IsRunning());
  EXPECT_EQ(child.pid(), -1);
  EXPECT_FALSE(child.Signal(SIGTERM));
  EXPECT_EQ(child.WaitForExit(0), 0);
  ASSERT_TRUE(child.Start(kProbe, {}, &error)) << error;
  ASSERT_TRUE(child.WaitForLine("ready ", 30'000)) << child.output();
  EXPECT_TRUE(child.IsRunning());
  EXPECT_EQ(child.Stop(SIGKILL), 128 + SIGKILL);
}

// A child a test freezes (SIGSTOP) is a stopped job of whatever process group it is in: in the
// test's, the end of the shell that started the test orphans that group, and the kernel then
// hangs up every member (SIGHUP), which ends the frozen child. It leads a session and a group of
// its own instead, and still ends with its starter.
TEST(ChildProcessTest, AChildLeadsASessionOfItsOwn) {
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start(kProbe, {}, &error)) << error;
  ASSERT_TRUE(child.WaitForLine("ready ", 30'000)) << child.output();
  EXPECT_EQ(getsid(child.pid()), child.pid());
  EXPECT_EQ(getpgid(child.pid()), child.pid());
  EXPECT_NE(getpgid(child.pid()), getpgrp());
  EXPECT_EQ(child.Stop(SIGKILL), 128 + SIGKILL);
}

TEST(ChildProcessTest, RunCollectsTheOutputOfAProgramFoundOnPath) {
  EXPECT_EQ(ChildProcess::FindProgram("sh").substr(ChildProcess::FindProgram("sh").rfind('/')), "/sh");
  EXPECT_EQ(ChildProcess::FindProgram("lumivane-no-such-program"), "");
  const ChildProcess::RunResult shell =
      ChildProcess::Run("sh", {"-c", "read line; echo \"got $line\"; echo oops >&2; exit 4"}, "it all\n");
  EXPECT_EQ(shell.exit_status, 4);
  EXPECT_EQ(shell.output, "got it all\noops\n");
  EXPECT_EQ(shell.error, "");
  // A child that ends without reading its input does not take the test down with SIGPIPE.
  const ChildProcess::RunResult deaf = ChildProcess::Run(kProbe, {"--exit=0"}, std::string(1 << 20, 'x'));
  EXPECT_EQ(deaf.exit_status, 0);
  const ChildProcess::RunResult missing = ChildProcess::Run("lumivane-no-such-program", {});
  EXPECT_EQ(missing.exit_status, -1);
  EXPECT_EQ(missing.error, "cannot start 'lumivane-no-such-program': The system cannot find the file specified.");
  const ChildProcess::RunResult hung = ChildProcess::Run(kProbe, {"--ignore-term"}, {}, 0);
  EXPECT_EQ(hung.exit_status, 128 + SIGKILL);
  EXPECT_EQ(hung.error, "'" + kProbe + "' still ran after 0 ms and was killed");
}

}  // namespace
}  // namespace test_support
