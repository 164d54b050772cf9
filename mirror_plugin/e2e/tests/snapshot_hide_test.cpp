// A mirrored device's snapshot served as a LUN and hidden again by the shadow-copy command a
// requester sends down the served disk (0xF1, sub-code 7), over two real nodes and libiscsi:
// the mirror forwards the hide to its image, whose device has the service stop serving the
// snapshot. The LUN leaves its target, a target the mount made goes with its permissions, and
// the mirror serves on. A served snapshot is served again after its node restarts, under the
// credentials of the mirror's target.
#include <gtest/gtest.h>

#include <iscsi/iscsi.h>
#include <iscsi/scsi-lowlevel.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "mirror_plugin/e2e/tests/mirror_clients.h"
#include "platform/wire/vss/vss_command.h"
#include "tests/support/mirror_nodes/mirror_nodes.h"

namespace duplane::e2e {
namespace {

using storage_service::testing::IscsiContext;
using storage_service::testing::RunToEnd;
using storage_service::testing::ScsiTask;
using test_support::MirrorNodes;

constexpr uint64_t kHiddenImageMib = 8;
constexpr char kReader[] = "iqn.2026-12.local.lumivane:snapshot-reader";
constexpr char kPermitted[] = "snapshot-user";
constexpr char kPermittedSecret[] = "snapshot-chap-secret-31";
constexpr size_t kData = 64 * 1024;

// What a command came back with: its status (-1 without an answer) and its sense.
struct Answer {
  int status = -1;
  int key = 0, asc = 0;
};

class SnapshotHideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mirror_.Start(&error)) << error;
    ASSERT_TRUE(mirror_.Create(kHiddenImageMib, &error)) << error;
    ASSERT_TRUE(mirror_.Synchronize(MirrorNodes::kClear, std::chrono::seconds(120), &error))
        << error << NodeLogs(mirror_);
    ASSERT_TRUE(mirror_.WaitServing(std::chrono::seconds(60), &error)) << error << NodeLogs(mirror_);
    client_ = ServingSession(mirror_, 1, "iqn.2026-12.local.lumivane:hide-client");
    ASSERT_TRUE(client_) << NodeLogs(mirror_);
  }
  std::string Control(const std::string& request) {
    return mirror_.Line(1, std::string("control ") + MirrorNodes::kDeviceName + " " + request);
  }
  std::string Portal() {
    return mirror_.nodes().node(1).address + ":" + std::to_string(test_support::StorageNodes::kIscsiPort);
  }
  // `bytes` of `fill` written at block 0 through the mirror, then a snapshot of the mirror
  // named `name`: its sync id.
  std::string SnapshotOf(uint8_t fill, const std::string& name) {
    std::vector<uint8_t> data(kData, fill);
    EXPECT_TRUE(WriteThrough(client_.get(), 0, data)) << NodeLogs(mirror_);
    const std::string created = Control("-CreateSnapshot:\"\" -SnapshotName:\"" + name + "\" -SnapshotDescription:\"d\"");
    EXPECT_NE(created.find("CreateSnapshot="), std::string::npos) << created;
    std::string id;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (id.empty() && std::chrono::steady_clock::now() < deadline) {
      id = SnapshotIdNamed(Control("-GetSnapshotsList:\"\""), name, SnapshotListed::kMade);
    }
    EXPECT_FALSE(id.empty()) << NodeLogs(mirror_);
    return id;
  }
  // Mounts snapshot `sync_id` on `target`: the image's own id of the snapshot, which the device
  // serving it is named after (0 when the mount failed).
  uint64_t Mount(const std::string& sync_id, const std::string& target) {
    const std::string mounted = Control("-MountSnapshot:\"" + sync_id + "\" -TargetName:\"" + target + "\"");
    EXPECT_NE(mounted.find("Completed"), std::string::npos) << mounted << NodeLogs(mirror_);
    const std::string luns = LunsOf(target);
    const std::string marker = std::string(MirrorNodes::kDeviceName) + "-snapshot-";
    const size_t at = luns.rfind(marker);
    return at == std::string::npos ? 0 : std::stoull(luns.substr(at + marker.size()));
  }
  // The "TargetLuns" of `target` in the node's target list; "<none>" when it is not listed.
  std::string LunsOf(const std::string& target) {
    const std::string targets = mirror_.Line(1, "list -what:\"targets\"");
    const size_t entry = targets.find("TargetName=" + target + "\r\n");
    if (entry == std::string::npos) return "<none>";
    return FieldOf(targets.substr(entry), "TargetLuns");
  }
  // The shadow-copy command `sub_code` with `data` out, sent down the mirror's LUN 0.
  static Answer Vss(iscsi_context* session, uint8_t sub_code, const std::vector<uint8_t>& data) {
    uint8_t cdb[vss_protocol::kVssCdbLength];
    vss_protocol::BuildVssCdb(cdb, sub_code);
    iscsi_data out{data.size(), const_cast<uint8_t*>(data.data())};
    const ScsiTask task = RunToEnd(
        session,
        ScsiTask(scsi_create_task(sizeof cdb, cdb, SCSI_XFER_WRITE, static_cast<int>(data.size()))),
        &out);
    Answer answer;
    if (task) {
      answer.status = task->status;
      answer.key = task->sense.key;
      answer.asc = task->sense.ascq >> 8;
    }
    return answer;
  }
  // The hide's data as a requester sends it: its version, the served disk's serial id, the
  // image's id of the snapshot; `length` bytes of it.
  static std::vector<uint8_t> Hide(uint64_t id, uint32_t version = 1, bool serial = true, size_t length = 44) {
    std::vector<uint8_t> data(44, 0);
    for (int i = 0; i < 4; ++i) data[i] = uint8_t(version >> (8 * i));
    if (serial) std::copy_n("LVMIRROR", 8, data.begin() + 4);
    for (int i = 0; i < 8; ++i) data[24 + i] = uint8_t(id >> (8 * i));
    data.resize(length);
    return data;
  }
  static std::vector<uint64_t> ReportedLuns(iscsi_context* session) {
    std::vector<uint64_t> luns;
    scsi_task* task = iscsi_reportluns_sync(session, 0, 4096);
    if (task != nullptr && task->status == SCSI_STATUS_GOOD) {
      auto* list = static_cast<scsi_reportluns_list*>(scsi_datain_unmarshall(task));
      for (uint32_t i = 0; list != nullptr && i < list->num; ++i) luns.push_back(list->luns[i]);
    }
    if (task != nullptr) scsi_free_scsi_task(task);
    return luns;
  }
  static std::vector<uint8_t> ReadLun(iscsi_context* session, int lun, size_t bytes) {
    scsi_task* task = iscsi_read16_sync(session, lun, 0, static_cast<uint32_t>(bytes), 512, 0, 0, 0, 0, 0);
    std::vector<uint8_t> data;
    if (task != nullptr && task->status == SCSI_STATUS_GOOD) data.assign(task->datain.data, task->datain.data + task->datain.size);
    if (task != nullptr) scsi_free_scsi_task(task);
    return data;
  }
  // A session to `target` at node 1 under the CHAP name and secret given (none when empty);
  // null when the login is refused.
  IscsiContext LogInTo(const std::string& target, const std::string& user = "", const std::string& secret = "") {
    IscsiContext context(iscsi_create_context(kReader));
    iscsi_set_targetname(context.get(), target.c_str());
    iscsi_set_session_type(context.get(), ISCSI_SESSION_NORMAL);
    iscsi_set_noautoreconnect(context.get(), 1);
    if (!user.empty()) iscsi_set_initiator_username_pwd(context.get(), user.c_str(), secret.c_str());
    if (iscsi_full_connect_sync(context.get(), Portal().c_str(), 0) != 0) return nullptr;
    return context;
  }
  void Permit() {
    const std::string reply = mirror_.Line(1, "permission -cmd:add -target:\"" + MirrorNodes::TargetOf(1) +
                                                  "\" -chapName:\"" + kPermitted + "\" -chapSecret:\"" +
                                                  kPermittedSecret + "\"");
    ASSERT_EQ(reply.rfind("200", 0), 0u) << reply;
  }

  MirrorNodes mirror_{2, MirrorNodes::FaultTimes::kShort};
  IscsiContext client_;
};

// Served as the next LUN of the mirror's own target, a snapshot read by a client goes from the
// target's LUNs with its hide and the mirror serves on; a hide the requester gets wrong, or of a
// snapshot not served, changes nothing.
TEST_F(SnapshotHideTest, AHiddenSnapshotLeavesTheMirrorsTargetAndTheMirrorServesOn) {
  const std::string sync_id = SnapshotOf(0x5A, "shown");
  const uint64_t id = Mount(sync_id, MirrorNodes::TargetOf(1));
  ASSERT_NE(id, 0u) << LunsOf(MirrorNodes::TargetOf(1));
  std::vector<uint8_t> later(kData, 0xA5);
  ASSERT_TRUE(WriteThrough(client_.get(), 0, later));
  // A session learns its target's LUNs at its login.
  IscsiContext viewer = ServingSession(mirror_, 1, kReader);
  ASSERT_TRUE(viewer);
  ASSERT_EQ(ReportedLuns(viewer.get()), (std::vector<uint64_t>{0, 1}));
  EXPECT_EQ(ReadLun(viewer.get(), 1, kData), std::vector<uint8_t>(kData, 0x5A)) << "the snapshot's point";

  struct Refused {
    const char* what;
    std::vector<uint8_t> data;
    int asc;
  };
  // The mirror checks the form and refuses with ASC 0; the image refuses what it does not serve
  // as an invalid field of the parameter list.
  for (const Refused& refused : {Refused{"43 bytes", Hide(id, 1, true, 43), 0x00},
                                 Refused{"version 2", Hide(id, 2), 0x00},
                                 Refused{"no serial id", Hide(id, 1, false), 0x00},
                                 Refused{"an id the image has no snapshot of", Hide(id + 1000), 0x26},
                                 Refused{"id 0", Hide(0), 0x26}}) {
    const Answer answer = Vss(client_.get(), vss_protocol::kVssHideSnapshot, refused.data);
    EXPECT_EQ(answer.status, SCSI_STATUS_CHECK_CONDITION) << refused.what;
    EXPECT_EQ(answer.key, 0x05) << refused.what;
    EXPECT_EQ(answer.asc, refused.asc) << refused.what;
  }
  // The partner serves no snapshot of its own under that id: its image refuses the hide.
  IscsiContext partner_client = ServingSession(mirror_, 2, "iqn.2026-12.local.lumivane:hide-client");
  ASSERT_TRUE(partner_client) << NodeLogs(mirror_);
  const Answer elsewhere = Vss(partner_client.get(), vss_protocol::kVssHideSnapshot, Hide(id));
  EXPECT_EQ(elsewhere.status, SCSI_STATUS_CHECK_CONDITION);
  EXPECT_EQ(elsewhere.asc, 0x26);
  EXPECT_EQ(ReadLun(viewer.get(), 1, kData), std::vector<uint8_t>(kData, 0x5A)) << "nothing was hidden";

  const Answer hidden = Vss(client_.get(), vss_protocol::kVssHideSnapshot, Hide(id));
  ASSERT_EQ(hidden.status, SCSI_STATUS_GOOD) << hidden.key << " " << hidden.asc << NodeLogs(mirror_);
  EXPECT_EQ(LunsOf(MirrorNodes::TargetOf(1)), "0-" + std::string(MirrorNodes::kDeviceName));
  EXPECT_TRUE(ReadLun(viewer.get(), 1, 512).empty()) << "the session from before answers no read of LUN 1";
  viewer = ServingSession(mirror_, 1, kReader);
  ASSERT_TRUE(viewer);
  EXPECT_EQ(ReportedLuns(viewer.get()), std::vector<uint64_t>{0});
  EXPECT_TRUE(ReadLun(viewer.get(), 1, 512).empty()) << "LUN 1 answers no read";
  EXPECT_EQ(ReadThrough(client_.get(), 0, kData), later) << "the mirror serves on";
  std::vector<uint8_t> again(kData, 0x3C);
  EXPECT_TRUE(WriteThrough(client_.get(), 0, again));
  // A second hide finds nothing served; the snapshot itself is the mirror's still.
  const Answer twice = Vss(client_.get(), vss_protocol::kVssHideSnapshot, Hide(id));
  EXPECT_EQ(twice.status, SCSI_STATUS_CHECK_CONDITION);
  EXPECT_EQ(twice.asc, 0x26);
  EXPECT_EQ(SnapshotIdNamed(Control("-GetSnapshotsList:\"\""), "shown"), sync_id);
  // Hidden, it can be served again.
  EXPECT_EQ(Mount(sync_id, MirrorNodes::TargetOf(1)), id);
  viewer = ServingSession(mirror_, 1, kReader);
  ASSERT_TRUE(viewer);
  EXPECT_EQ(ReadLun(viewer.get(), 1, kData), std::vector<uint8_t>(kData, 0x5A));
}

// A snapshot mounted on a target of its own is served under the mirror's target's credentials;
// its hide, while a reader reads it, takes the target and its copied permissions away.
TEST_F(SnapshotHideTest, ATargetMadeForASnapshotGoesWithItsHideEvenUnderReads) {
  ASSERT_NO_FATAL_FAILURE(Permit());
  const std::string target = "iqn.2026-12.local.lumivane:hidden-snapshot";
  const uint64_t id = Mount(SnapshotOf(0x6B, "own target"), target);
  ASSERT_NE(id, 0u);
  EXPECT_FALSE(LogInTo(target)) << "the snapshot's target asks for the mirror's credentials";
  IscsiContext reader = LogInTo(target, kPermitted, kPermittedSecret);
  ASSERT_TRUE(reader) << NodeLogs(mirror_);
  ASSERT_EQ(ReadLun(reader.get(), 0, kData), std::vector<uint8_t>(kData, 0x6B));
  ASSERT_NE(mirror_.Line(1, "list -what:\"permissions\"").find(target), std::string::npos)
      << "the target has a copy of the mirror's permission";

  // Reads go on while the hide runs: each is answered, with the data or with an error once the
  // LUN is gone, and none after the hide is answered with data.
  std::atomic<bool> hidden{false}, read_after{false};
  std::atomic<int> reads{0};
  std::thread reading([&] {
    for (int i = 0; i < 100000 && !read_after; ++i) {
      const bool was_hidden = hidden;
      const std::vector<uint8_t> data = ReadLun(reader.get(), 0, kData);
      ++reads;
      if (!data.empty()) {
        EXPECT_EQ(data, std::vector<uint8_t>(kData, 0x6B));
      }
      if (was_hidden) read_after = true;
    }
  });
  while (reads < 3) std::this_thread::yield();
  const Answer answer = Vss(client_.get(), vss_protocol::kVssHideSnapshot, Hide(id));
  hidden = true;
  reading.join();
  ASSERT_EQ(answer.status, SCSI_STATUS_GOOD) << NodeLogs(mirror_);
  EXPECT_TRUE(ReadLun(reader.get(), 0, 512).empty()) << "the hidden snapshot answers no read";
  EXPECT_EQ(LunsOf(target), "<none>") << "the target the mount made is gone";
  EXPECT_EQ(mirror_.Line(1, "list -what:\"permissions\"").find(target), std::string::npos)
      << "its copied permissions went with it";
  EXPECT_FALSE(LogInTo(target, kPermitted, kPermittedSecret));
  EXPECT_EQ(ReadThrough(client_.get(), 0, kData), std::vector<uint8_t>(kData, 0x6B)) << "the mirror serves on";
}

// A served snapshot of the mirror is served again once its node is back, under the mirror's
// target's credentials; one whose files went while the node was down leaves the node serving
// the mirror, and its hide still takes it away.
TEST_F(SnapshotHideTest, AServedSnapshotIsServedAgainAfterItsNodeRestartsWithItsCredentials) {
  ASSERT_NO_FATAL_FAILURE(Permit());
  const std::string kept = "iqn.2026-12.local.lumivane:kept-snapshot";
  const std::string lost = "iqn.2026-12.local.lumivane:lost-snapshot";
  const uint64_t kept_id = Mount(SnapshotOf(0x71, "kept"), kept);
  const uint64_t lost_id = Mount(SnapshotOf(0x72, "lost"), lost);
  ASSERT_NE(kept_id, 0u);
  ASSERT_NE(lost_id, 0u);
  client_.reset();
  ASSERT_EQ(mirror_.nodes().Stop(1), 0) << NodeLogs(mirror_);
  const std::filesystem::path image = mirror_.ImagePath(1);
  const std::filesystem::path snapshots =
      image.parent_path() / ("." + image.filename().string() + ".snapshots");
  ASSERT_TRUE(std::filesystem::remove(snapshots / (std::to_string(lost_id) + ".cow"))) << snapshots;
  // The service keeps the snapshots' devices before the mirror's, as it does once the mirror
  // was taken out and added again: they still open after it.
  const std::string devices = mirror_.nodes().node(1).data_folder + "/config/devices.conf";
  std::string kept_first, others;
  {
    std::ifstream file(devices);
    for (std::string line; std::getline(file, line);) {
      (line.find("-snapshot-") != std::string::npos ? kept_first : others) += line + "\n";
    }
  }
  ASSERT_FALSE(kept_first.empty()) << others;
  std::ofstream(devices, std::ios::trunc) << kept_first << others;
  std::string error;
  ASSERT_TRUE(mirror_.Restart(1, &error)) << error;
  ASSERT_TRUE(mirror_.WaitInStep(std::chrono::seconds(120), &error)) << error << NodeLogs(mirror_);
  // The mirror's target asks for CHAP now; it lets clients in once its node is back in step.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(client_ = SessionTo(mirror_, 1, "iqn.2026-12.local.lumivane:hide-client", kPermitted, kPermittedSecret))) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << NodeLogs(mirror_);
    mirror_.Description(1);
  }

  EXPECT_FALSE(LogInTo(kept)) << "the snapshot's target still asks for the mirror's credentials";
  EXPECT_FALSE(LogInTo(kept, kPermitted, "not-the-secret"));
  IscsiContext reader = LogInTo(kept, kPermitted, kPermittedSecret);
  ASSERT_TRUE(reader) << NodeLogs(mirror_);
  EXPECT_EQ(ReadLun(reader.get(), 0, kData), std::vector<uint8_t>(kData, 0x71)) << NodeLogs(mirror_);

  IscsiContext lost_reader = LogInTo(lost, kPermitted, kPermittedSecret);
  if (lost_reader) {
    EXPECT_TRUE(ReadLun(lost_reader.get(), 0, 512).empty()) << "a snapshot without its data reads nothing";
  }
  EXPECT_EQ(ReadThrough(client_.get(), 0, kData), std::vector<uint8_t>(kData, 0x72)) << "the mirror serves on";
  const Answer hidden = Vss(client_.get(), vss_protocol::kVssHideSnapshot, Hide(lost_id));
  EXPECT_EQ(hidden.status, SCSI_STATUS_GOOD) << NodeLogs(mirror_);
  EXPECT_EQ(LunsOf(lost), "<none>");
}

}  // namespace
}  // namespace duplane::e2e
