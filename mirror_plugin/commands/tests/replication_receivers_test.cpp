// A replicator's tracker shipping its journal to an asynchronous replica's device through the
// replica's partner receivers (51 to 53 and 57), whose change tracker is a real one over its own
// header, journals and image file. The replica's snapshot list and snapshot creation, which
// reach its tracker through the snapshot commands, are its tracker's own calls here.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/tests/dispatch_device.h"
#include "mirror_plugin/core/little_endian.h"
#include "mirror_plugin/core/snapshot_information.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/testing/partner_control_record.h"
#include "mirror_plugin/testing/partner_nodes.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/replication_partner.h"
#include "mirror_plugin/tracker/tests/replication_pair.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

using testing::Control;
using testing::ReplicationPairFixture;
using testing::SessionList;

constexpr char kReplicator[] = "iqn.2026-12.local.lumivane:replicator";

// A device of `node_type` (an asynchronous replica unless said otherwise) whose tracker is
// `tracker`.
class TrackedReplicaDevice final : public CHADevice {
 public:
  explicit TrackedReplicaDevice(CChangedBlockTracker* tracker, uint32_t node_type = ASYNCH_REPLICA) {
    set_node(2, node_type);
    partner_lock.enter_writer();
    m_PartnerNodes.push_back(testing::PartnerNodeFor(this, 1, SYNCH_MIRROR, kReplicator));
    partner_lock.leave_writer();
    change_tracker = tracker;
    tracker_state = tracker != nullptr ? static_cast<uint32_t>(tracker->state()) : 0;
    DiskGeometry geometry{};
    geometry.sector_size = 512;
    geometry.physical_sector_size = 512;
    set_capacity(kDeviceSectors, geometry);
  }
  // The replica's 4 MiB, as its header would give them.
  static constexpr uint64_t kDeviceSectors = 8192;
  std::string TargetName() const override { return "iqn.2026-12.local.lumivane:replica"; }
};

// The replicator's side of the partner commands, sent as the replicator's partner node sends
// them and answered by the replica device's dispatch.
class ReceiversLink final : public ReplicationPartner {
 public:
  ReceiversLink(TrackedReplicaDevice& replica, CChangedBlockTracker& tracker)
      : replica_(replica), tracker_(tracker) {}

  uint32_t SyncStatus() override { return 1; }
  bool IsConnected() override { return true; }
  uint32_t GetSnapshotsList(std::vector<ReplicaSnapshotRecord>* list) override {
    return testing::ListReplicaSnapshots(tracker_, list);
  }
  uint32_t Pages(const uint8_t*, uint64_t* count) override {
    Control command(COMMAND_HA_LOG_PAGES_COUNT, 1, 8);
    if (const uint32_t sent = Send(command); sent != 0) return sent;
    *count = LittleEndian(command.data.data(), 8);
    return 0;
  }
  uint32_t ReplicatePage(const uint8_t* image, uint32_t length, uint32_t page_size) override {
    ++pages_begun;
    const uint64_t whole = page_size == length ? 1 : 0;
    Control command(COMMAND_HA_LOG_PAGE_METADATA, 1, length, page_size | whole << 32);
    std::memcpy(command.data.data(), image, length);
    return Send(command);
  }
  uint32_t ReplicatePayload(const uint8_t* data, uint32_t length, uint32_t offset,
                            bool last) override {
    Control command(COMMAND_HA_LOG_RECORD_PAYLOAD, 1, length,
                    offset | uint64_t{last ? 1u : 0u} << 32);
    std::memcpy(command.data.data(), data, length);
    return Send(command);
  }
  uint32_t CreateSnapshot(const std::string& name, const std::string& description,
                          uint32_t sync_id, uint32_t type, uint64_t time) override {
    uint8_t id[8];
    std::memcpy(id, &sync_id, 4);
    std::memcpy(id + 4, &type, 4);
    return tracker_.CreateSnapshot(id, sizeof id, time, name.c_str(), description.c_str());
  }
  // Blocks travel only from a storage that keeps snapshots, which these tests leave out.
  uint32_t WriteBlocks(uint64_t, uint32_t, const void*, uint32_t) override { return 50; }
  // A whole copy is the synchronisation's, which these tests leave out.
  void RequireFullCopy() override {}

  int pages_begun = 0;

 private:
  // The command's SCSI outcome as the sender reads it: 0 on GOOD.
  uint32_t Send(Control& command) {
    command.record.m_SessionInfo = &session_.bytes;
    replica_.OnScsiOp_CustomControl(&command.record);
    return command.record.m_ScsiStatus == ssc::kScsiGood ? 0 : 1627;
  }

  TrackedReplicaDevice& replica_;
  CChangedBlockTracker& tracker_;
  SessionList session_{kReplicator, ""};
};

class ReplicationReceiversTest : public ReplicationPairFixture {
 protected:
  ReplicationPartner* Link() override {
    device_ = std::make_unique<TrackedReplicaDevice>(&replica_);
    link_ = std::make_unique<ReceiversLink>(*device_, replica_);
    return link_.get();
  }
  uint32_t Mount(uint64_t time) {
    Control command(COMMAND_HA_TRACKER_MOUNT, 1, 12);
    PutLittleEndian(command.data.data(), time, 8);
    command.record.m_SessionInfo = &session_.bytes;
    device_->OnScsiOp_CustomControl(&command.record);
    return command.record.m_ScsiStatus;
  }
  // The replica's snapshot list as its receiver answers the replicator's request for it.
  std::vector<SnapshotInformation> Listed() {
    Control command(COMMAND_HA_GET_SNAPSHOTS_LIST, 2, 8 + 4 * sizeof(SnapshotInformation));
    command.record.m_SessionInfo = &session_.bytes;
    device_->OnScsiOp_CustomControl(&command.record);
    EXPECT_EQ(command.record.m_ScsiStatus, ssc::kScsiGood);
    EXPECT_EQ(LittleEndian(command.data.data(), 4), 0u) << "the list's result";
    const size_t bytes = LittleEndian(command.data.data() + 4, 4);
    std::vector<SnapshotInformation> list(bytes / sizeof(SnapshotInformation));
    std::memcpy(list.data(), command.data.data() + 8, list.size() * sizeof(SnapshotInformation));
    return list;
  }

  std::unique_ptr<TrackedReplicaDevice> device_;
  std::unique_ptr<ReceiversLink> link_;
  SessionList session_{kReplicator, ""};
};

TEST_F(ReplicationReceiversTest, JournalsReachTheReplicasTrackerThroughItsReceivers) {
  WritePages(2, 0x42);
  ReplicationState state = RunRound();
  // The open journal is sent whole, page by page, through the log page commands.
  EXPECT_EQ(state.status, 2);
  EXPECT_EQ(link_->pages_begun, 2);

  const uint8_t id[8] = {5, 0, 0, 0, 1, 0, 0, 0};
  ASSERT_EQ(replicator_.CreateSnapshot(id, sizeof id, 1767225900, "five", "the fifth"), 0u);
  WritePages(1, 0x43);
  state = RunRound();
  // Resumed where the replica's page count said it stood: one page more, then its snapshot.
  EXPECT_EQ(link_->pages_begun, 3);
  EXPECT_EQ(state.last_replicated, 1767225900u);
  journal::JournalHeader last{};
  ASSERT_EQ(replica_.PostCommand(TrackerCommand::kGetLastSnapshot, 0, &last, false), 0u);
  EXPECT_EQ(last.seal_time, 1767225900u);

  // The mount command moves the replica's frozen point (a replica without mapping takes any
  // time and moves its storage towards it); the point it stands at already is no change.
  EXPECT_EQ(Mount(1767225900), ssc::kScsiGood);
  EXPECT_EQ(replica_.frozen_time(), 1767225900u);
  EXPECT_EQ(Mount(1767225900), ssc::kScsiGood);
  EXPECT_EQ(Mount(1767225800), ssc::kScsiGood);
  EXPECT_EQ(replica_.frozen_time(), 1767225800u);
}

TEST_F(ReplicationReceiversTest, AReplicaWithoutStorageSnapshotsListsItsTrackersSnapshots) {
  // Before any snapshot reached it, only the record of the current data.
  std::vector<SnapshotInformation> listed = Listed();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].sync_id, 0xFFFFFFFFu);
  EXPECT_EQ(listed[0].type, 0xFFFFFFFFu);

  WritePages(1, 0x44);
  const uint8_t id[8] = {7, 0, 0, 0, 16, 0, 0, 0};
  ASSERT_EQ(replicator_.CreateSnapshot(id, sizeof id, 1767226000, "seven", "the seventh"), 0u);
  const ReplicationState state = RunRound();
  listed = Listed();
  ASSERT_EQ(state.last_replicated, 1767226000u);
  ASSERT_EQ(listed.size(), 2u);
  const SnapshotInformation& seven = listed[1];
  EXPECT_EQ(uint32_t{seven.sync_id}, 7u);
  EXPECT_EQ(uint32_t{seven.internal_id}, 7u);
  EXPECT_EQ(uint32_t{seven.type}, 16u);
  EXPECT_STREQ(seven.creation_time, "1767226000");
  EXPECT_EQ(uint32_t{seven.status}, kSnapshotCreated);
  // This node (priority 1) holds it, and the replica's update still needs its journal.
  EXPECT_EQ(uint32_t{seven.node_mask}, 1u << 1);
  EXPECT_EQ(seven.flags & kSnapshotFlagFailed, kSnapshotFlagFailed);
  EXPECT_EQ(seven.flags & (kSnapshotFlagMountedFrozen | kSnapshotFlagMountedUnfrozen), 0u);

  // Mounted at its point, the snapshot is marked so.
  ASSERT_EQ(Mount(1767226000), ssc::kScsiGood);
  listed = Listed();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_NE(listed[1].flags & (kSnapshotFlagMountedFrozen | kSnapshotFlagMountedUnfrozen), 0u);
}

TEST_F(ReplicationReceiversTest, TheReplicatorsPageOfItsClientsWritesTakesNoPartnersPage) {
  const std::vector<uint8_t> data(4096, 0x5A);
  ASSERT_EQ(replicator_.RecordWrite(8, 8, data.data(), 4096, 0), 0u);
  TrackedReplicaDevice replicator(&replicator_, SYNCH_MIRROR);
  struct Case {
    const char* what;
    uint8_t code;
    uint64_t parameter;
  };
  const Case cases[] = {
      {"a page's first part", COMMAND_HA_LOG_PAGE_METADATA, kTrackerPageSize},
      {"a whole page", COMMAND_HA_LOG_PAGE_METADATA, 64 | uint64_t{1} << 32},
      {"a further part", COMMAND_HA_LOG_RECORD_PAYLOAD, 0x10000},
      {"a part over the page's table", COMMAND_HA_LOG_RECORD_PAYLOAD, 0},
      {"a last part", COMMAND_HA_LOG_RECORD_PAYLOAD, 0x10000 | uint64_t{1} << 32},
  };
  for (const Case& c : cases) {
    Control command(c.code, 1, 64, c.parameter);
    std::memset(command.data.data(), 0xEE, 64);
    command.record.m_SessionInfo = &session_.bytes;
    replicator.OnScsiOp_CustomControl(&command.record);
    EXPECT_EQ(command.record.m_ScsiStatus, ssc::kScsiCheckCondition) << c.what;
  }
  // The write reaches the replica's storage as it was recorded.
  ASSERT_EQ(replicator_.FlushCurrentPage(false), 0u);
  ASSERT_EQ(RunRound().status, 2);
  ASSERT_FALSE(replica_.round_running());
  ASSERT_EQ(replica_.PostCommand(TrackerCommand::kUpdateStep, 0, nullptr, false), 0u);
  AwaitRoundEnd(replica_);
  std::vector<uint8_t> held(4096);
  uint8_t status = 0xFF;
  uint8_t sense[18] = {};
  ASSERT_EQ(replica_storage_->Transfer(8, 8, 512, held.data(), 4096, &status, sense, false), 0u);
  EXPECT_TRUE(held == data);
}

// Lengths, sizes and offsets that no sender gives are refused, and the replica's tracker takes
// the next round as if they had never come.
TEST_F(ReplicationReceiversTest, HostileLengthsAreRefusedAndLeaveTheTrackerWorking) {
  struct Case {
    const char* what;
    uint8_t code;
    uint16_t version;
    uint32_t length;
    uint64_t parameter;
  };
  constexpr uint64_t kWhole = uint64_t{1} << 32;
  const Case cases[] = {
      {"a snapshot request of no bytes", COMMAND_HA_CREATE_SNAPSHOT, 1, 0, 0},
      {"a snapshot request a byte short", COMMAND_HA_CREATE_SNAPSHOT, 1, 556, 0},
      {"a snapshot request a byte long", COMMAND_HA_CREATE_SNAPSHOT, 3, 570, 0},
      {"a snapshot request of version 4", COMMAND_HA_CREATE_SNAPSHOT, 4, 569, 0},
      {"a snapshot list into no bytes", COMMAND_HA_GET_SNAPSHOTS_LIST, 2, 0, 0},
      {"a snapshot list into 7 bytes", COMMAND_HA_GET_SNAPSHOTS_LIST, 2, 7, 0},
      {"a page of 4 GiB", COMMAND_HA_LOG_PAGE_METADATA, 1, 64, 0xFFFFF000},
      {"a page twice a tracker's", COMMAND_HA_LOG_PAGE_METADATA, 1, 64, 2 * kTrackerPageSize},
      {"a page of no size", COMMAND_HA_LOG_PAGE_METADATA, 1, 64, kWhole},
      {"a page whose size is no whole unit", COMMAND_HA_LOG_PAGE_METADATA, 1, 64, 4097},
      {"a page's first part longer than the page", COMMAND_HA_LOG_PAGE_METADATA, 1, 8192, 4096},
      {"a part past the page's end", COMMAND_HA_LOG_RECORD_PAYLOAD, 1, 64, kTrackerPageSize},
      {"a part that wraps around", COMMAND_HA_LOG_RECORD_PAYLOAD, 1, 64, 0xFFFFFFF0 | kWhole},
      {"a page count into 7 bytes", COMMAND_HA_LOG_PAGES_COUNT, 1, 7, 0},
      {"a page count into 9 bytes", COMMAND_HA_LOG_PAGES_COUNT, 1, 9, 0},
      {"a snapshot deletion of 11 bytes", COMMAND_HA_DELETE_SYNCHRONOUS_SNAPSHOT, 1, 11, 0},
      {"a snapshot deletion of 13 bytes", COMMAND_HA_DELETE_SYNCHRONOUS_SNAPSHOT, 1, 13, 0},
      {"a task status into 7 bytes", COMMAND_HA_GET_ASYNC_TASK_STATUS, 1, 7, 0},
      {"a task status of version 2 into 16 bytes", COMMAND_HA_GET_ASYNC_TASK_STATUS, 2, 16, 0},
      {"a flag into 11 bytes", COMMAND_HA_GET_BOOL_FLAG_VALUE, 1, 11, 1},
      {"a flag into 13 bytes", COMMAND_HA_GET_BOOL_FLAG_VALUE, 1, 13, 1},
      {"a mount of 11 bytes", COMMAND_HA_TRACKER_MOUNT, 1, 11, 0},
      {"a mount of 13 bytes", COMMAND_HA_TRACKER_MOUNT, 1, 13, 0},
  };
  WritePages(1, 0x31);
  ASSERT_EQ(RunRound().status, 2);
  for (const Case& c : cases) {
    Control command(c.code, c.version, c.length, c.parameter);
    std::fill(command.data.begin(), command.data.end(), uint8_t{0xA5});  // no pointer for no bytes
    command.record.m_SessionInfo = &session_.bytes;
    device_->OnScsiOp_CustomControl(&command.record);
    EXPECT_EQ(command.record.m_ScsiStatus, ssc::kScsiCheckCondition) << c.what;
  }
  const int begun = link_->pages_begun;
  WritePages(1, 0x32);
  EXPECT_EQ(RunRound().status, 2);
  EXPECT_EQ(link_->pages_begun, begun + 1);
  JournalPagesQuery query;
  ASSERT_EQ(replica_.PostCommand(TrackerCommand::kGetPagesCount, 0, &query, false), 0u);
  EXPECT_EQ(query.pages, 2u);
}

TEST(ReplicationReceivers, AReplicaWithoutATrackerKeepsNoPages) {
  TrackedReplicaDevice device(nullptr);
  SessionList session(kReplicator, "");
  struct Case {
    const char* what;
    uint8_t code;
    uint32_t length;
    uint64_t parameter;
  };
  const Case cases[] = {
      {"a whole page", COMMAND_HA_LOG_PAGE_METADATA, 64, 64 | uint64_t{1} << 32},
      {"a last part", COMMAND_HA_LOG_RECORD_PAYLOAD, 64, uint64_t{1} << 32},
      {"the page count", COMMAND_HA_LOG_PAGES_COUNT, 8, 0},
  };
  for (const Case& c : cases) {
    Control command(c.code, 1, c.length, c.parameter);
    command.record.m_SessionInfo = &session.bytes;
    device.OnScsiOp_CustomControl(&command.record);
    EXPECT_EQ(command.record.m_ScsiStatus, ssc::kScsiCheckCondition) << c.what;
  }
  // Over a storage without snapshots and without a tracker there is no list to give: the device
  // knows of no asynchronous replica whose replicator could give it.
  Control list(COMMAND_HA_GET_SNAPSHOTS_LIST, 2, 8 + 833);
  list.record.m_SessionInfo = &session.bytes;
  device.OnScsiOp_CustomControl(&list.record);
  EXPECT_EQ(list.record.m_ScsiStatus, ssc::kScsiGood);
  EXPECT_EQ(LittleEndian(list.data.data(), 4), 1606u);
}

// A replica that keeps region maps over storage without snapshots never applies what it
// receives to its storage while no frozen point is set: its clients read the shipped data
// through the journals, sector by sector from the newest journal holding it, else from the
// storage; mounted, the view ends at the mounted snapshot.
class ReplicaTrackerReadsTest : public ReplicationReceiversTest {
 protected:
  ReplicaTrackerReadsTest() { replica_maps_ = true; }
  void Record(uint64_t lba, uint32_t sectors, uint8_t fill) {
    const std::vector<uint8_t> data(size_t{sectors} * 512, fill);
    ASSERT_EQ(replicator_.RecordWrite(lba, sectors, data.data(), sectors * 512, 0), 0u);
  }
  void FillReplicaStorage(uint64_t lba, uint32_t sectors, uint8_t fill) {
    std::vector<uint8_t> data(size_t{sectors} * 512, fill);
    uint8_t status = 0;
    ASSERT_EQ(replica_storage_->Transfer(lba, sectors, 512, data.data(), sectors * 512, &status,
                                         nullptr, true),
              0u);
  }
  // READ(10) of `blocks` from `lba` through the replica device's dispatch, `length` bytes asked.
  testing::Completed Read(uint32_t lba, uint16_t blocks, uint32_t length = 0) {
    std::vector<uint8_t> cdb(10, 0);
    cdb[0] = 0x28;
    PutBigEndian(cdb.data() + 2, lba, 4);
    PutBigEndian(cdb.data() + 7, blocks, 2);
    return testing::Dispatch(*device_, nullptr, cdb, {}, length != 0 ? length : blocks * 512u);
  }
  // One byte a sector of `read`.
  static std::vector<uint8_t> Sectors(const testing::Completed& read) {
    std::vector<uint8_t> firsts;
    for (size_t at = 0; at < read.data.size(); at += 512) firsts.push_back(read.data[at]);
    return firsts;
  }
};

TEST_F(ReplicaTrackerReadsTest, ShippedWritesReadThroughTheJournalsOverTheStorage) {
  ASSERT_TRUE(replica_.keeps_region_maps());
  FillReplicaStorage(0, 16, 0xCC);  // what the replica's first copy left
  Record(0, 8, 0xA1);
  const uint8_t id[8] = {3, 0, 0, 0, 1, 0, 0, 0};
  ASSERT_EQ(replicator_.CreateSnapshot(id, sizeof id, 1767226100, "three", "the third"), 0u);
  Record(4, 8, 0xB2);
  ASSERT_EQ(replicator_.FlushCurrentPage(false), 0u);
  ASSERT_EQ(RunRound().status, 2);

  using Bytes = std::vector<uint8_t>;
  const testing::Completed whole = Read(0, 16);
  ASSERT_EQ(whole.scsi_status, ssc::kScsiGood) << int(whole.key) << " " << int(whole.asc);
  EXPECT_EQ(Sectors(whole), (Bytes{0xA1, 0xA1, 0xA1, 0xA1, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2,
                                   0xB2, 0xCC, 0xCC, 0xCC, 0xCC}));
  EXPECT_EQ(whole.data[4 * 512 + 511], 0xB2);
  // The storage itself was left as it was.
  std::vector<uint8_t> stored(512);
  uint8_t status = 0;
  ASSERT_EQ(replica_storage_->Transfer(4, 1, 512, stored.data(), 512, &status, nullptr, false), 0u);
  EXPECT_EQ(stored[0], 0xCC);

  struct Part {
    const char* what;
    uint32_t lba;
    uint16_t blocks;
    uint32_t length;
    Bytes firsts;
  };
  for (const Part& part : {Part{"inside one journal", 9, 2, 0, {0xB2, 0xB2}},
                           Part{"across the journals and the storage", 10, 4, 0, {0xB2, 0xB2, 0xCC, 0xCC}},
                           Part{"past everything written", 8000, 2, 0, {0, 0}},
                           Part{"the device's last block", TrackedReplicaDevice::kDeviceSectors - 1, 1, 0, {0}},
                           Part{"fewer bytes asked than the blocks hold", 2, 4, 1100, {0xA1, 0xA1, 0xB2}}}) {
    const testing::Completed read = Read(part.lba, part.blocks, part.length);
    ASSERT_EQ(read.scsi_status, ssc::kScsiGood) << part.what;
    EXPECT_EQ(Sectors(read), part.firsts) << part.what;
  }
  const testing::Completed beyond = Read(TrackedReplicaDevice::kDeviceSectors - 1, 2);
  EXPECT_EQ(beyond.scsi_status, ssc::kScsiCheckCondition);
  EXPECT_EQ(beyond.asc, 0x21) << "LOGICAL BLOCK ADDRESS OUT OF RANGE";

  // Mounted at the snapshot, the replica shows its point: the later journal is left out.
  ASSERT_EQ(Mount(1767226100), ssc::kScsiGood);
  const testing::Completed point = Read(0, 16);
  ASSERT_EQ(point.scsi_status, ssc::kScsiGood);
  EXPECT_EQ(Sectors(point), (Bytes{0xA1, 0xA1, 0xA1, 0xA1, 0xA1, 0xA1, 0xA1, 0xA1, 0xCC, 0xCC, 0xCC,
                                   0xCC, 0xCC, 0xCC, 0xCC, 0xCC}));

  // A tracker that stopped under the device answers no read: MEDIUM ERROR, never the storage's
  // older data as if it were the replica's.
  ASSERT_EQ(replica_.Deinitialize(), 0u);
  const testing::Completed stopped = Read(0, 16);
  EXPECT_EQ(stopped.scsi_status, ssc::kScsiCheckCondition);
  EXPECT_EQ(stopped.key, 0x03);
}

}  // namespace
}  // namespace duplane
