#include "tests/support/freeze.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "build_tree_paths.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_service.h"
#include "tests/support/temporary_folder.h"

namespace test_support {
namespace {

// The scheduling state of every thread of `pid` ("R", "S", "T", ...), one letter each.
std::string ThreadStates(pid_t pid) {
  std::string states;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream stat(task.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t name_end = text.rfind(')');  // the thread's name may hold blanks
    if (name_end != std::string::npos && name_end + 2 < text.size()) states += text[name_end + 2];
  }
  return states;
}

// The service's many threads are all stopped when the freeze returns, however long the kernel
// took to reach each of them; thawed, it goes on and ends on SIGTERM as a running service does.
TEST(FreezeTest, EveryThreadOfTheChildHasStoppedWhenTheFreezeReturns) {
  TemporaryFolder data("freeze-test-service");
  ChildProcess service;
  LoopbackServicePorts ports;
  std::string error;
  ASSERT_TRUE(StartLoopbackService(service, data.path(), &ports, &error)) << error;
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(FreezeChild(service.pid()));
    const std::string states = ThreadStates(service.pid());
    EXPECT_GT(states.size(), 1u);
    EXPECT_EQ(states, std::string(states.size(), 'T')) << "round " << round;
    ASSERT_TRUE(FreezeChild(service.pid())) << "a second freeze of a frozen child returns at once";
    ASSERT_TRUE(ThawChild(service.pid()));
  }
  EXPECT_EQ(service.Stop(SIGTERM), 0);
}

// The id of a child that does not run is -1, which kill() takes for every process the caller
// may signal: a thaw of it would go on every frozen process of the machine (other tests' frozen
// services and nodes among them). Neither a thaw nor a signal of it sends anything; the frozen child
// stays frozen.
TEST(FreezeTest, TheIdOfAChildThatDoesNotRunSignalsNothing) {
  TemporaryFolder data("freeze-test-service");
  ChildProcess service;
  LoopbackServicePorts ports;
  std::string error;
  ASSERT_TRUE(StartLoopbackService(service, data.path(), &ports, &error)) << error;
  ASSERT_TRUE(FreezeChild(service.pid()));
  const ChildProcess not_running;
  EXPECT_FALSE(ThawChild(not_running.pid()));
  EXPECT_FALSE(ThawChild(0));
  EXPECT_FALSE(not_running.Signal(SIGCONT)) << "nor does a signal sent through the child that does not run";
  const std::string states = ThreadStates(service.pid());
  EXPECT_EQ(states, std::string(states.size(), 'T')) << "a thaw of -1 reached the frozen child";
  ASSERT_TRUE(ThawChild(service.pid()));
  EXPECT_EQ(service.Stop(SIGTERM), 0);
}

TEST(FreezeTest, AChildThatEndedIsNotFrozen) {
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start(LUMIVANE_BINARY_DIR "/tests/platform_os_service_probe", {"--exit=3"}, &error)) << error;
  const pid_t pid = child.pid();
  ASSERT_EQ(child.WaitForExit(30'000), 3);
  EXPECT_FALSE(FreezeChild(pid));
}

// A number a test kept may by now name another process: the number of a child that ended, once
// reaped, goes to whatever program the kernel starts next. Such a process, here a living one the
// test's child started (so no child of the test), is neither frozen nor thawed.
TEST(FreezeTest, AProcessThatIsNoChildOfTheTestIsLeftAlone) {
  ChildProcess parent;
  std::string error;
  // Two processes of its own, the second stopped by the shell itself; both end once a line comes.
  ASSERT_TRUE(parent.Start("bash", {"-c", "sleep 100 & r=$!; sleep 100 & s=$!; kill -STOP $s;"
                                          " until [ \"$(cut -d' ' -f3 /proc/$s/stat)\" = T ]; do :; done;"
                                          " echo \"pids $r $s\"; read -r; kill -KILL $r $s; wait"},
                           &error, ChildProcess::Input::kPipe))
      << error;
  const std::optional<std::string> line = parent.WaitForLine("pids ", 30'000);
  ASSERT_TRUE(line) << parent.output();
  pid_t running = 0, stopped = 0;
  ASSERT_EQ(std::sscanf(line->c_str(), "pids %d %d", &running, &stopped), 2) << *line;
  EXPECT_FALSE(FreezeChild(running));
  EXPECT_NE(ThreadStates(running), "T") << "a process that is no child of the test was frozen";
  EXPECT_FALSE(ThawChild(stopped));
  EXPECT_EQ(ThreadStates(stopped), "T") << "a process that is no child of the test was thawed";
  ASSERT_TRUE(parent.WriteInput("\n"));
  parent.CloseInput();
  EXPECT_EQ(parent.WaitForExit(30'000), 0) << parent.output();
}

}  // namespace
}  // namespace test_support
