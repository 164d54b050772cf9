// Whole snapshot sets through the programs: lumivane-vss-snapshot loads Snapwright.so for
// volume E: on a LUN of the storage service, while lumivane-vss-agent, in a process of its own,
// supplies the snapshot id and prints the progress the provider writes into its block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "shadow_provider/e2e/tests/lun_fixture.h"
#include "shadow_provider/tests/log_lines.h"
#include "tests/support/child_process.h"

namespace snapwright_test {
namespace {

// The agent takes the id in decimal, while the provider logs it in hexadecimal as 0x5A5A1234; the
// log check below repeats this value and has to change with it.
constexpr uint32_t kSnapshotId = 0x5A5A1234;
constexpr uint32_t kWaitMs = 30000;

// Every ">->-> NAME" line of `output` has its "<-<-< NAME".
void ExpectBalancedTraces(const std::string& output) {
  // Entries add 1 and exits subtract 1 for a name, so repeated or nested calls still end at 0. The
  // order of the lines is not checked.
  std::map<std::string, int> open;
  static const std::regex kTrace(R"(prov: (>->->|<-<-<) (\S+)\r\n)");
  for (auto it = std::sregex_iterator(output.begin(), output.end(), kTrace); it != std::sregex_iterator(); ++it) {
    open[(*it)[2]] += (*it)[1] == ">->->" ? 1 : -1;
  }
  // With no trace lines found the loop below would check nothing and pass, so an empty map is a
  // failure.
  ASSERT_FALSE(open.empty()) << output;
  for (const auto& [name, count] : open) EXPECT_EQ(count, 0) << name;
}

std::vector<int> PrintedProgress(const std::string& output) {
  std::vector<int> printed;
  for (std::size_t at = output.find("progress "); at != std::string::npos; at = output.find("progress ", at + 1)) {
    // 9 is the length of "progress ". atoi stops at the first character that is not a digit, so
    // "progress 0 abort-requested=1" gives 0.
    printed.push_back(std::atoi(output.c_str() + at + 9));
  }
  return printed;
}

using SnapshotProgramTest = LunTest;

TEST_F(SnapshotProgramTest, ASetIsTakenOnTheLunWithTheAgentsSnapshotId) {
  test_support::VssScript script;
  script.prepare_busy = 1;  // the prepare of BeginPrepareSnapshot
  disk_.WriteScript(script);
  test_support::ChildProcess agent;
  std::string error;
  ASSERT_TRUE(agent.Start(vss_test::kBin + "lumivane-vss-agent", {"--snapshot-id", std::to_string(kSnapshotId)},
                          &error))
      << error;
  ASSERT_TRUE(agent.WaitForLine("ready", kWaitMs)) << agent.output();

  const vss_test::ProgramRun run = vss_test::RunProgram("lumivane-vss-snapshot", {"--volume", kVolumeName});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  // The agent is stopped after it has printed the final step; stopping it earlier could cut 7 off
  // the list examined below.
  ASSERT_TRUE(agent.WaitForLine("progress 7", kWaitMs)) << agent.output();
  EXPECT_EQ(agent.Stop(SIGTERM), 0);

  // The probe comes from the volume check, the first prepare (answered busy) from
  // BeginPrepareSnapshot and the second from the end of preparation. The kind 0 signal then
  // commits with the agent's id.
  EXPECT_EQ(VendorCommands(), (std::vector<std::vector<uint8_t>>{ProbeCdb(), PrepareCdb(0), PrepareCdb(0),
                                                                SignalCdb(0, kSnapshotId)}));
  const std::vector<int> printed = PrintedProgress(agent.output());
  ASSERT_FALSE(printed.empty()) << agent.output();
  // The steps are not compared one by one: the first must be 2 or more, the last 7, and none may
  // go back. Repeated values pass, as is_sorted accepts equal neighbours.
  EXPECT_GE(printed.front(), 2);
  EXPECT_EQ(printed.back(), 7);
  EXPECT_TRUE(std::is_sorted(printed.begin(), printed.end())) << agent.output();

  // The provider logs the volume without the trailing backslash that the program was given.
  const std::string volume = kVolumeName.substr(0, kVolumeName.size() - 1);
  for (const std::string& line : {std::string("construct obj0"), "'" + volume + "' uses the disk (PhysicalDrive1)\n",
                                  "Volume '" + volume + "' is supported by provider\n",
                                  "INFORM: Sending SendPrepareSignal command to device (" + volume + ")",
                                  std::string("DEBUG: SendPrepareSignal returned status: 997"),
                                  std::string("DEBUG: SendPrepareSignal returned status: 0"),
                                  std::string("snapshotID in prov = 0x5A5A1234"),
                                  std::string("\nState is now VSS_SS_COMMITTED"),
                                  std::string("\nState is now VSS_SS_PREFINALCOMMITTED"), std::string("destruct obj0")}) {
    EXPECT_TRUE(HasLogLine(run.output, line)) << line << "\n" << run.output;
  }
  EXPECT_FALSE(HasLogLine(run.output, "Open MemMap FAILED\n")) << run.output;
  EXPECT_NE(run.output.find("\nprov: SS_SEND\r\n"), std::string::npos);  // the debugger copy
  ExpectBalancedTraces(run.output);
}

TEST_F(SnapshotProgramTest, AFailedPreparationAbortsTheSetAndTellsTheDisk) {
  test_support::VssScript script;
  script.prepare_busy = 1;
  // The one busy answer is used up by BeginPrepareSnapshot, so the end of preparation gets 1627.
  // That is a failure and not a reason to wait, so no third prepare is sent.
  script.prepare_final = 1627;
  disk_.WriteScript(script);
  const vss_test::ProgramRun run = vss_test::RunProgram("lumivane-vss-snapshot", {"--volume", "\\\\.\\E:"});
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("EndPrepareSnapshots provider=\"Lumivane VSS Software Provider\""), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find(": 0x8004230F VSS_E_UNEXPECTED_PROVIDER_ERROR"), std::string::npos) << run.output;
  EXPECT_TRUE(HasLogLine(run.output, "ERROR: SendPrepareSignal returned FAILED status = 1627")) << run.output;
  EXPECT_TRUE(HasLogLine(run.output, "\nState is now VSS_SS_ABORTED")) << run.output;
  // No agent: the match words read 0 and 0, so the abort goes out with snapshot id 0.
  EXPECT_EQ(VendorCommands(), (std::vector<std::vector<uint8_t>>{ProbeCdb(), PrepareCdb(0), PrepareCdb(0),
                                                                SignalCdb(1, 0)}));
  ExpectBalancedTraces(run.output);
}

TEST_F(SnapshotProgramTest, AVolumeOnTwoDisksIsNotSupportedAndNothingReachesTheDisks) {
  const vss_test::ProgramRun run = vss_test::RunProgram("lumivane-vss-snapshot", {"--volume", "\\\\.\\F:"});
  // The program reports a volume it cannot snapshot through exit code 1, so the reason has to be
  // looked for in the log.
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_TRUE(HasLogLine(run.output, "'\\\\.\\F:' volume is not supported. Multiextent (spanned) volumes are not "
                                     "currently supported.\n"))
      << run.output;
  EXPECT_TRUE(HasLogLine(run.output, "Volume '\\\\.\\F:' is NOT supported by provider\n")) << run.output;
  // Looks at the whole record and not at VendorCommands, so a command of another kind would fail
  // the test too. The volume is refused on its layout, before a probe is sent.
  EXPECT_TRUE(disk_.Record().empty());
}

}  // namespace
}  // namespace snapwright_test
