// The snapshot agent as the provider meets it: its block and events by name, from this process.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "build_tree_paths.h"
#include "platform/os/named_objects.h"
#include "platform/vss/agent/shared_block.h"
#include "tests/support/child_process.h"
#include "tests/support/stopping_line.h"
#include "tests/support/temporary_folder.h"

namespace {

const std::string kAgent = std::string(LUMIVANE_BINARY_DIR "/bin/lumivane-vss-agent");

class AgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv(os::kRuntimeFolderVariable, folder_.Path("run").c_str(), 1);
    ASSERT_EQ(mkfifo(folder_.Path("commands").c_str(), 0600), 0);
  }
  void TearDown() override { unsetenv(os::kRuntimeFolderVariable); }

  // Starts the agent with its standard input on the command pipe and waits for its ready line.
  void StartAgent(const std::string& arguments) {
    std::string error;
    ASSERT_TRUE(agent_.Start("/bin/sh", {"-c", "exec '" + kAgent + "' " + arguments + " < '" +
                                                   folder_.Path("commands") + "'"},
                             &error))
        << error;
    commands_ = open(folder_.Path("commands").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(commands_, 0);
    ASSERT_TRUE(agent_.WaitForLine("ready", 10000)) << agent_.output();
  }
  void Command(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(commands_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  test_support::TemporaryFolder folder_{"lumivane-vss-agent"};
  test_support::ChildProcess agent_;
  int commands_ = -1;
};

TEST_F(AgentTest, SharesItsBlockAndPrintsTheProgressTheProviderWrites) {
  StartAgent("--snapshot-id 0x1234 --match-a 7 --match-b 9 --commit-delay 250");
  os::SharedMemory block;
  ASSERT_EQ(os::SharedMemory::Open(vss::kSharedBlockName, &block), os::kErrorSuccess);
  ASSERT_EQ(block.size(), vss::kSharedBlockSize);
  EXPECT_EQ(block.owner().user, getuid());
  EXPECT_EQ(block.owner().mode, 0600u);
  EXPECT_EQ(vss::ReadBlockWord(block.data(), vss::kSnapshotIdOffset), 0x1234u);
  EXPECT_EQ(vss::ReadBlockWord(block.data(), vss::kMatchAOffset), 7u);
  EXPECT_EQ(vss::ReadBlockWord(block.data(), vss::kMatchBOffset), 9u);
  EXPECT_EQ(vss::ReadBlockWord(block.data(), vss::kCommitDelayOffset), 250u);
  EXPECT_EQ(vss::ReadBlockWord(block.data(), vss::kProgressOffset), 0u);

  os::NamedEvent progress;
  ASSERT_EQ(os::NamedEvent::Open(vss::kProgressEventName, &progress), os::kErrorSuccess);
  EXPECT_EQ(progress.owner().mode, 0600u);
  for (std::uint32_t step : {2u, 3u, 7u}) {
    vss::WriteBlockWord(block.data(), vss::kProgressOffset, step);
    progress.Set();
    EXPECT_TRUE(agent_.WaitForLine("progress " + std::to_string(step) + " ", 10000)) << agent_.output();
  }

  os::NamedEvent abort;
  EXPECT_EQ(os::NamedEvent::Open(vss::kAbortEventName, &abort), os::kErrorFileNotFound);
  Command("abort");
  ASSERT_TRUE(agent_.WaitForLine("abort event created", 10000)) << agent_.output();
  EXPECT_EQ(os::NamedEvent::Open(vss::kAbortEventName, &abort), os::kErrorSuccess);
  EXPECT_EQ(abort.owner().mode, 0600u);

  // A stop takes away what it made, and its log (standard error) names who sent the stop.
  ASSERT_TRUE(agent_.Signal(SIGTERM));
  EXPECT_EQ(agent_.WaitForExit(10000), 0) << agent_.output();
  EXPECT_NE(agent_.output().find("lumivane-vss-agent: " + test_support::StoppingLineFromHere("SIGTERM")),
            std::string::npos)
      << agent_.output();
  for (const char* name : {vss::kProgressEventName, vss::kAbortEventName}) {
    EXPECT_EQ(os::NamedEvent::Open(name, &abort), os::kErrorFileNotFound) << name;
  }
  EXPECT_EQ(os::SharedMemory::Open(vss::kSharedBlockName, &block), os::kErrorFileNotFound);
  close(commands_);
}

TEST_F(AgentTest, RefusesABadCommandLineAndASecondAgent) {
  const struct {
    std::string arguments;
  } refused[] = {{""}, {"--snapshot-id"}, {"--snapshot-id x"}, {"--snapshot-id -1"},
                 {"--snapshot-id 4294967296"}, {"--snapshot-id 1 --what 2"}};
  for (const auto& c : refused) {
    test_support::ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start("/bin/sh", {"-c", "exec '" + kAgent + "' " + c.arguments + " < /dev/null"}, &error));
    EXPECT_EQ(child.Stop(0), 2) << c.arguments << "\n" << child.output();  // signal 0: wait for its end
  }

  StartAgent("--snapshot-id 1");
  test_support::ChildProcess second;
  std::string error;
  ASSERT_TRUE(second.Start(kAgent, {"--snapshot-id", "2"}, &error));
  EXPECT_EQ(second.Stop(0), 1) << second.output();
  // The first agent's block is untouched by the refused one.
  os::SharedMemory block;
  ASSERT_EQ(os::SharedMemory::Open(vss::kSharedBlockName, &block), os::kErrorSuccess);
  EXPECT_EQ(vss::ReadBlockWord(block.data(), vss::kSnapshotIdOffset), 1u);
  EXPECT_EQ(agent_.Stop(SIGTERM), 0);
  close(commands_);
}

TEST_F(AgentTest, AnAgentKilledOutrightDoesNotBlockTheNextOne) {
  StartAgent("--snapshot-id 1");
  Command("abort");
  ASSERT_TRUE(agent_.WaitForLine("abort event created", 10000)) << agent_.output();
  agent_.Stop(SIGKILL);
  close(commands_);

  // What it left is taken away, the abort request with it: a new set must not be vetoed by it.
  StartAgent("--snapshot-id 5");
  os::SharedMemory block;
  os::NamedEvent abort;
  ASSERT_EQ(os::SharedMemory::Open(vss::kSharedBlockName, &block), os::kErrorSuccess);
  EXPECT_EQ(vss::ReadBlockWord(block.data(), vss::kSnapshotIdOffset), 5u);
  EXPECT_EQ(os::NamedEvent::Open(vss::kAbortEventName, &abort), os::kErrorFileNotFound);
  EXPECT_EQ(agent_.Stop(SIGTERM), 0);
  close(commands_);
}

}  // namespace
