// Whole snapshot sets on a LUN of the storage service: lumivane-vss-snapshot runs the test
// provider in band on volume E: (disk 1, the scripted device) while lumivane-vss-agent, in a
// process of its own, prints the progress the provider writes; vetoes and a failed preparation
// abort the set and tell the disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os/device_tables.h"
#include "platform/os/named_objects.h"
#include "platform/vss/e2e/tests/served_disk.h"
#include "platform/vss/tests/coordinator_fixture.h"
#include "platform/vss/tests/test_provider/test_provider.h"
#include "platform/wire/vss/vss_command.h"
#include "tests/support/child_process.h"

namespace vss_test {
namespace {

constexpr uint32_t kSnapshotId = 0x5A5A1234;
constexpr uint32_t kWaitMs = 30000;

const std::vector<std::string> kSteps = {"BeginPrepareSnapshot", "EndPrepareSnapshots",     "PreCommitSnapshots",
                                         "CommitSnapshots",      "PostCommitSnapshots",     "PreFinalCommitSnapshots",
                                         "PostFinalCommitSnapshots"};

std::string Method(const std::string& call) { return call.substr(0, call.find(' ')); }

std::vector<uint8_t> Signal(uint8_t kind, uint32_t snapshot_id) {
  std::vector<uint8_t> cdb(vss_protocol::kVssCdbLength);
  vss_protocol::BuildVssCdb(cdb.data(), vss_protocol::kVssCommitSnapshot);
  cdb[vss_protocol::kVssSignalKindOffset] = kind;
  vss_protocol::PutVssCdbWord(cdb.data(), vss_protocol::kVssSnapshotIdOffset, snapshot_id);
  return cdb;
}

std::vector<uint8_t> Prepare() {
  std::vector<uint8_t> cdb(vss_protocol::kVssCdbLength);
  vss_protocol::BuildVssCdb(cdb.data(), vss_protocol::kVssPrepareSnapshot);
  return cdb;
}

class LunSetTest : public CoordinatorTest {
 protected:
  void SetUp() override {
    CoordinatorTest::SetUp();
    setenv(os::kRuntimeFolderVariable, folder_.Path("run").c_str(), 1);
    setenv(kTestProviderInBandVariable, "1", 1);
    std::string error;
    ASSERT_TRUE(disk_.Start(&error)) << error;
    ASSERT_EQ(RegisterTestProvider(), S_OK);
  }
  void TearDown() override {
    unsetenv(kTestProviderInBandVariable);
    unsetenv(os::kRuntimeFolderVariable);
    CoordinatorTest::TearDown();
  }

  // The vendor commands the disk got, in order.
  std::vector<std::vector<uint8_t>> VendorCommands() const {
    std::vector<std::vector<uint8_t>> commands;
    for (const auto& command : disk_.Record()) {
      if (!command.cdb.empty() && command.cdb[0] == vss_protocol::kVssOperationCode) commands.push_back(command.cdb);
    }
    return commands;
  }
  // The provider's calls without its in-band lines.
  std::vector<std::string> Methods() const {
    std::vector<std::string> methods;
    for (const std::string& call : ProviderCalls()) methods.push_back(Method(call));
    return methods;
  }

  ServedDisk disk_{folder_};
};

TEST_F(LunSetTest, AWholeSetRunsOnTheLunWhileTheAgentPrintsItsProgress) {
  test_support::VssScript script;
  script.prepare_busy = 2;  // the first prepare and one of the end of preparation
  disk_.WriteScript(script);
  test_support::ChildProcess agent;
  std::string error;
  ASSERT_TRUE(agent.Start(kBin + "lumivane-vss-agent", {"--snapshot-id", std::to_string(kSnapshotId)}, &error))
      << error;
  ASSERT_TRUE(agent.WaitForLine("ready", kWaitMs)) << agent.output();

  const std::string volume = std::string("\\\\?\\Volume") + kVolumeE + "\\";
  const ProgramRun run = RunProgram("lumivane-vss-snapshot", {"--volume", volume});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  ASSERT_TRUE(agent.WaitForLine("progress 7", kWaitMs)) << agent.output();
  EXPECT_EQ(agent.Stop(SIGTERM), 0);

  std::vector<std::string> expected = {"OnLoad", "IsVolumeSupported"};
  expected.insert(expected.end(), kSteps.begin(), kSteps.end());
  expected.push_back("OnUnload");
  EXPECT_EQ(Methods(), expected) << run.output;
  EXPECT_NE(ProviderCalls()[1].find(" extents 1"), std::string::npos) << ProviderCalls()[1];

  EXPECT_EQ(VendorCommands(),
            (std::vector<std::vector<uint8_t>>{Prepare(), Prepare(), Prepare(), Signal(0, kSnapshotId)}));

  // The agent was woken for the provider's writes: what it printed rises from 2 to 7 (writes
  // that come faster than it wakes are seen as the later value).
  std::vector<int> printed;
  const std::string output = agent.output();
  for (std::size_t at = output.find("progress "); at != std::string::npos; at = output.find("progress ", at + 1)) {
    printed.push_back(std::atoi(output.c_str() + at + 9));
  }
  ASSERT_FALSE(printed.empty()) << output;
  EXPECT_GE(printed.front(), 2);
  EXPECT_EQ(printed.back(), 7);
  EXPECT_TRUE(std::is_sorted(printed.begin(), printed.end())) << output;
}

TEST_F(LunSetTest, AVetoAtEachStepAbortsTheSetAndTellsTheDisk) {
  for (const std::string& vetoed : kSteps) {
    SCOPED_TRACE(vetoed);
    std::remove(folder_.Path("calls.log").c_str());
    disk_.ClearRecord();
    setenv(kTestProviderVetoVariable, vetoed.c_str(), 1);
    const ProgramRun run = RunProgram("lumivane-vss-snapshot", {"--volume", "\\\\.\\E:"});
    EXPECT_EQ(run.exit_code, 1) << run.output;
    const std::vector<std::string> methods = Methods();
    ASSERT_GE(methods.size(), 3u);
    EXPECT_EQ(methods[methods.size() - 3], vetoed);
    EXPECT_EQ(methods[methods.size() - 2], "AbortSnapshots");
    const std::vector<std::vector<uint8_t>> commands = VendorCommands();
    if (vetoed == "BeginPrepareSnapshot") {
      EXPECT_TRUE(commands.empty());  // the set never reached the disk
    } else {
      ASSERT_FALSE(commands.empty());
      EXPECT_EQ(commands.back(), Signal(1, 0));  // no agent runs: snapshot id 0
    }
  }
  unsetenv(kTestProviderVetoVariable);
}

TEST_F(LunSetTest, AFailedPreparationOrAnUnreachableDiskAbortsTheSet) {
  test_support::VssScript script;
  script.prepare_final = 1627;
  disk_.WriteScript(script);
  const struct {
    const char* volume;
    const char* in_band;  // the provider's line about the disk, "" for none
  } cases[] = {
      {"\\\\.\\E:", ""},
      {"\\\\.\\G:", "InBand 14 \\\\.\\G: error 10061 status 0"},
  };
  for (const auto& c : cases) {
    std::remove(folder_.Path("calls.log").c_str());
    const ProgramRun run = RunProgram("lumivane-vss-snapshot", {"--volume", c.volume});
    EXPECT_EQ(run.exit_code, 1) << run.output;
    const std::size_t line = run.output.find("\nBeginPrepareSnapshot provider=\"Test Provider\"");
    ASSERT_NE(line, std::string::npos) << run.output;
    const std::string text = run.output.substr(line + 1, run.output.find('\n', line + 1) - line - 1);
    EXPECT_TRUE(text.ends_with(": 0x8004230F VSS_E_UNEXPECTED_PROVIDER_ERROR")) << text;
    EXPECT_NE(run.output.find("AbortSnapshots provider="), std::string::npos) << run.output;
    if (*c.in_band) {
      const std::vector<std::string> calls = ProviderCalls();
      EXPECT_NE(std::find(calls.begin(), calls.end(), c.in_band), calls.end()) << c.volume;
    }
  }
}

TEST_F(LunSetTest, AVolumeOnTwoDisksIsNotSupportedAndNoSetBegins) {
  const ProgramRun run = RunProgram("lumivane-vss-snapshot", {"--volume", "\\\\.\\F:"});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("volume \"\\\\.\\F:\" is not supported by any provider"), std::string::npos)
      << run.output;
  EXPECT_NE(ProviderCalls()[1].find(" extents 2"), std::string::npos) << ProviderCalls()[1];
  EXPECT_TRUE(disk_.Record().empty());
}

TEST_F(LunSetTest, TableEntriesThatAreRefusedArePrintedAndTheirVolumesAreNotFound) {
  std::ofstream(folder_.Path(os::kVolumeTableFile), std::ios::app)
      << "{5D0C8E21-7A44-4F0B-9C3E-1A2B3C4D5E09} K: 9@0+4096\n";
  const ProgramRun run = RunProgram("lumivane-vss-snapshot", {"--volume", "\\\\.\\K:"});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("device tables: " + folder_.Path(os::kVolumeTableFile) +
                            " line 4: extent '9@0+4096' names a disk the disk table does not hold"),
            std::string::npos)
      << run.output;
  EXPECT_NE(ProviderCalls()[1].find(" error 2"), std::string::npos) << ProviderCalls()[1];
}

}  // namespace
}  // namespace vss_test
