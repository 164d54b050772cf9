// Snapwright on a volume whose disk is a mirrored LUN of two storage nodes: a whole set through
// lumivane-vss-snapshot takes one snapshot of the mirror, which the device lists; an abort and an
// abort the agent asked for reach the device and take none, and so does a requester's release.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/com/runtime.h"
#include "platform/iscsi/disk_pass_through/disk_pass_through.h"
#include "platform/os/device.h"
#include "platform/os/device_tables.h"
#include "platform/os/named_objects.h"
#include "platform/vss/provider.h"
#include "platform/vss/tests/coordinator_fixture.h"
#include "platform/storage_service/node/testing/iscsi_client.h"
#include "shadow_provider/Snapwright.h"
#include "shadow_provider/e2e/tests/lun_fixture.h"
#include "shadow_provider/tests/log_lines.h"
#include "tests/support/child_process.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace snapwright_test {
namespace {

constexpr char kMirroredVolume[] = "{6E1D9F32-8B55-4A1C-8D4F-2B3C4D5E6F01}";
constexpr VSS_ID kMirroredSet = com::MakeGuid("2B3C4D5E-6F70-4182-93A4-B5C6D7E8F901");
constexpr VSS_ID kMirroredSnapshot = com::MakeGuid("2B3C4D5E-6F70-4182-93A4-B5C6D7E8F902");
constexpr uint32_t kMirroredSnapshotId = 0x4D1;
constexpr uint32_t kMirroredWaitMs = 30000;
constexpr uint64_t kMirrorMib = 8;

void WriteTable(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::trunc) << text; }

class MirroredLunSetTest : public vss_test::CoordinatorTest {
 protected:
  void SetUp() override {
    CoordinatorTest::SetUp();
    setenv(os::kCoordinatorFolderVariable, folder_.path().c_str(), 1);
    setenv(os::kRuntimeFolderVariable, folder_.Path("run").c_str(), 1);
    WriteTable(folder_.Path(os::kDiskTableFile), "# disk portal target lun\n1 " +
                                                     test_support::StorageNodes::AddressOf(1) + ":3260 " +
                                                     test_support::MirrorNodes::TargetOf(1) + " 0\n");
    WriteTable(folder_.Path(os::kVolumeTableFile), std::string(kMirroredVolume) + " E: 1@1048576+1048576\n");
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(kMirrorMib, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(test_support::MirrorNodes::kClear, std::chrono::seconds(60), &error)) << error;
    ASSERT_TRUE(mirror_.WaitServing(std::chrono::seconds(30), &error)) << error;
    const vss_test::ProgramRun run = vss_test::RunProgram("lumivane-regsvr", {vss_test::kLib + "Snapwright.so"});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    initiator::InstallDiskPassThrough();
  }
  void TearDown() override {
    os::SetScsiPassThroughHandler({});
    unsetenv(os::kRuntimeFolderVariable);
    unsetenv(os::kCoordinatorFolderVariable);
    CoordinatorTest::TearDown();
  }

  // The ids of the snapshots node `n`'s device lists.
  std::vector<std::string> Snapshots(size_t n) {
    std::istringstream lines(mirror_.Line(n, "control mirror -GetSnapshotsList:\"\""));
    std::vector<std::string> ids;
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("id=", 0) == 0) ids.push_back(line.substr(3));
    }
    return ids;
  }
  // Whether node `n` lists `count` snapshots, asked until it does or 30 s are up: the snapshot
  // of a commit is taken by a task of the device after the signal was answered.
  bool ListsSnapshots(size_t n, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Snapshots(n).size() != count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::yield();
    }
    return true;
  }

  // The SCSI status of the signal of `kind` sent through `session`; -1 when it got no answer.
  static int SignalStatus(iscsi_context* session, uint8_t kind) {
    std::vector<uint8_t> cdb = SignalCdb(kind, kMirroredSnapshotId);
    const storage_service::testing::ScsiTask task = storage_service::testing::RunToEnd(
        session, storage_service::testing::ScsiTask(scsi_create_task(
                     static_cast<int>(cdb.size()), cdb.data(), SCSI_XFER_NONE, 0)));
    return task ? task->status : -1;
  }

  void StartAgent(const std::vector<std::string>& more) {
    std::vector<std::string> arguments = {"--snapshot-id", std::to_string(kMirroredSnapshotId)};
    arguments.insert(arguments.end(), more.begin(), more.end());
    std::string error;
    ASSERT_TRUE(agent_.Start(vss_test::kBin + "lumivane-vss-agent", arguments, &error,
                             test_support::ChildProcess::Input::kPipe))
        << error;
    ASSERT_TRUE(agent_.WaitForLine("ready", kMirroredWaitMs)) << agent_.output();
  }

  test_support::MirrorNodes mirror_{2};
  test_support::ChildProcess agent_;
};

TEST_F(MirroredLunSetTest, ACommitTakesOneSnapshotAndAbortsAndAReleaseTakeNone) {
  StartAgent({});
  const std::string volume = std::string("\\\\?\\Volume") + kMirroredVolume + "\\";
  const vss_test::ProgramRun run = vss_test::RunProgram("lumivane-vss-snapshot", {"--volume", volume});
  ASSERT_EQ(run.exit_code, 0) << run.output << mirror_.LogTail(1);
  ASSERT_TRUE(agent_.WaitForLine("progress 7", kMirroredWaitMs)) << agent_.output();
  EXPECT_EQ(agent_.Stop(SIGTERM), 0);
  ASSERT_TRUE(ListsSnapshots(1, 1)) << Snapshots(1).size() << "\n" << mirror_.LogTail(1);

  const struct {
    const char* name;
    std::vector<std::string> match;  // the agent's match words
  } cases[] = {
      {"an abort (kind 1)", {}},
      {"an abort the agent asked for (kind 2)", {"--match-a", "1", "--match-b", "2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartAgent(c.match);
    com::Ptr<IVssSoftwareSnapshotProvider> provider;
    ASSERT_EQ(CoCreateInstance(CLSID_LumivaneProvider, nullptr, CLSCTX_ALL, IID_IVssSoftwareSnapshotProvider,
                               provider.OutVoid()),
              S_OK);
    com::Ptr<IVssProviderCreateSnapshotSet> set = provider.As<IVssProviderCreateSnapshotSet>();
    StderrCapture capture;
    std::u16string name(volume.begin(), volume.end());
    ASSERT_EQ(provider->BeginPrepareSnapshot(kMirroredSet, kMirroredSnapshot, name.data(), VSS_CTX_BACKUP), S_OK);
    ASSERT_EQ(set->EndPrepareSnapshots(kMirroredSet), S_OK);
    ASSERT_TRUE(agent_.WriteInput("abort\n"));
    ASSERT_TRUE(agent_.WaitForLine("abort event created", kMirroredWaitMs)) << agent_.output();
    EXPECT_EQ(set->PreCommitSnapshots(kMirroredSet), VSS_E_PROVIDER_VETO);
    EXPECT_EQ(set->AbortSnapshots(kMirroredSet), S_OK);
    set.Reset();
    provider.Reset();
    const std::string text = capture.Text();
    // The signal reached the device, which answered it GOOD.
    char sent[48];
    std::snprintf(sent, sizeof sent, "snapshotID in prov = 0x%X", kMirroredSnapshotId);
    EXPECT_TRUE(HasLogLine(text, sent)) << text;
    EXPECT_EQ(text.find("FAILED(SendSignal())"), std::string::npos) << text << mirror_.LogTail(1);
    EXPECT_EQ(Snapshots(1).size(), 1u);
    EXPECT_EQ(agent_.Stop(SIGTERM), 0);
  }

  // Snapwright lets a set go with a release only when an agent's abort is pending, which makes
  // it the agent's abort; the release of another requester goes to the LUN as it sends it.
  storage_service::testing::IscsiContext session(iscsi_create_context("iqn.2026-12.local.lumivane:release-e2e"));
  iscsi_set_targetname(session.get(), test_support::MirrorNodes::TargetOf(1).c_str());
  iscsi_set_session_type(session.get(), ISCSI_SESSION_NORMAL);
  const std::string portal = test_support::StorageNodes::AddressOf(1) + ":3260";
  ASSERT_EQ(iscsi_full_connect_sync(session.get(), portal.c_str(), 0), 0) << iscsi_get_error(session.get());
  EXPECT_EQ(SignalStatus(session.get(), vss_protocol::kVssSignalRelease), SCSI_STATUS_GOOD);
  EXPECT_EQ(Snapshots(1).size(), 1u);

  // With its partner gone, the node's own storage alone answers the abort it is told of, and
  // refuses it (it has no snapshot on its way): the requester's abort is still done.
  mirror_.nodes().Kill(2);
  EXPECT_EQ(SignalStatus(session.get(), vss_protocol::kVssSignalAbort), SCSI_STATUS_GOOD) << mirror_.LogTail(1, 4000);
  EXPECT_EQ(Snapshots(1).size(), 1u);
}

}  // namespace
}  // namespace snapwright_test
