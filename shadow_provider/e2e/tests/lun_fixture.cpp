/*
 * Brings up the scripted disk and registers Snapwright for a test, and builds the command blocks
 * the test expects that disk to have recorded. The builders go through one layout routine and
 * differ in sub-code, byte 6 and the word at the snapshot id's offset. VendorCommands picks the
 * vendor blocks out of the disk's record, so a test can compare the list whole, order included.
 */
#include "shadow_provider/e2e/tests/lun_fixture.h"

#include <cstdlib>

#include "platform/os/named_objects.h"

namespace snapwright_test {
namespace {

std::vector<uint8_t> Cdb(uint8_t sub_code, uint8_t byte6, uint32_t word8) {
  std::vector<uint8_t> cdb(vss_protocol::kVssCdbLength);
  vss_protocol::BuildVssCdb(cdb.data(), sub_code);
  cdb[vss_protocol::kVssSignalKindOffset] = byte6;
  vss_protocol::PutVssCdbWord(cdb.data(), vss_protocol::kVssSnapshotIdOffset, word8);
  return cdb;
}

}  // namespace

std::vector<uint8_t> SignalCdb(uint8_t kind, uint32_t snapshot_id) {
  return Cdb(vss_protocol::kVssCommitSnapshot, kind, snapshot_id);
}
std::vector<uint8_t> PrepareCdb(uint8_t kind) { return Cdb(vss_protocol::kVssPrepareSnapshot, kind, 0); }
// The 800 has to equal the kProbedProviderVersion that ProbeRequest puts in the same word, or
// comparisons with recorded probes fail.
std::vector<uint8_t> ProbeCdb() { return Cdb(vss_protocol::kVssIsSnapshotsSupported, 0, 800); }

void LunTest::SetUp() {
  CoordinatorTest::SetUp();
  setenv(os::kRuntimeFolderVariable, folder_.Path("run").c_str(), 1);
  std::string error;
  ASSERT_TRUE(disk_.Start(&error)) << error;
  const vss_test::ProgramRun run = vss_test::RunProgram("lumivane-regsvr", {vss_test::kLib + "Snapwright.so"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
}

void LunTest::TearDown() {
  unsetenv(os::kRuntimeFolderVariable);
  CoordinatorTest::TearDown();
}

std::vector<std::vector<uint8_t>> LunTest::VendorCommands() const {
  std::vector<std::vector<uint8_t>> commands;
  for (const auto& command : disk_.Record()) {
    if (!command.cdb.empty() && command.cdb[0] == vss_protocol::kVssOperationCode) {
      EXPECT_TRUE(command.data.empty());  // no command of the provider carries data out
      commands.push_back(command.cdb);
    }
  }
  return commands;
}

}  // namespace snapwright_test
