// A partner node's synchronisation from a mirrored device over the real image-file device to a
// scripted partner over real iSCSI logins, the partner keeping what arrives in an image file:
// the starts and cancels that are refused or allowed, the whole-range and fast runs with the
// partner's image compared byte for byte, and the failures that end a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "mirror_plugin/core/tests/dispatch_device.h"
#include "mirror_plugin/core/tests/snapshot_partners.h"
#include "mirror_plugin/core/tests/image_device_host.h"
#include "mirror_plugin/link/ha_notification.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/link/sync/packaged_sync_task.h"
#include "mirror_plugin/link/sync/read_write_sync_task.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/testing/partner_control_record.h"
#include "mirror_plugin/testing/md5_text.h"
#include "mirror_plugin/testing/scripted_partner.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/tests/tracker_fixture.h"
#include "platform/os/crypto.h"
#include "platform/os/error.h"
#include "platform/os/thread.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane::testing {
namespace {

// The creation keys of a source image without snapshots.
const ssc::Pairs kWithoutSnapshots{{"readonly", "yes"}};

constexpr uint32_t kSector = 512;
constexpr uint32_t kRequestSectors = 512;  // 256 KiB, as the synchronisation request sets it
constexpr uint32_t kBlockSectors = 128;    // one bitmap block

// The synchronisation's notifications to the device (6 to 10), in order.
class SyncDevice final : public DispatchDevice {
 public:
  using CHADevice::set_node;
  void AddEventToQueue(const HANotification& notification) override {
    if (notification.NotifyNumber < HA_NN_PARTNER_NODE_SYNCHRONIZATION_STARTED ||
        notification.NotifyNumber > HA_NN_STORAGE_IO_OPERATION_FAILED) {
      return;  // the link's own
    }
    std::lock_guard hold(lock_);
    notifications_.push_back(notification);
  }
  std::vector<HANotification> notifications() {
    std::lock_guard hold(lock_);
    return notifications_;
  }
  // The numbers of the notifications.
  std::vector<uint32_t> numbers() {
    std::vector<uint32_t> out;
    for (const HANotification& n : notifications()) out.push_back(n.NotifyNumber);
    return out;
  }
  void ClearNotifications() {
    std::lock_guard hold(lock_);
    notifications_.clear();
  }
  // The tracker switches asked for ("enable", "enable reset"), answered with `tracking_answer`.
  uint32_t EnableTracking(bool enable, bool reset) override {
    std::lock_guard hold(lock_);
    tracking.push_back(std::string(enable ? "enable" : "disable") + (reset ? " reset" : ""));
    return tracking_answer;
  }
  // With `snapshot_answer` set, a synchronous snapshot is only recorded by name and answered.
  uint32_t CreateSynchronousSnapshot(uint8_t lun, const std::string& name,
                                     const std::string& description, uint32_t type,
                                     uint32_t vss_implicit, uint32_t creation_time,
                                     uint32_t* sync_id, uint32_t vss_snapshot_id,
                                     uint32_t vss_commit, uint32_t force_traffic_block,
                                     uint32_t ignore_vss) override {
    if (snapshot_answer < 0) {
      return DispatchDevice::CreateSynchronousSnapshot(lun, name, description, type, vss_implicit,
                                                       creation_time, sync_id, vss_snapshot_id,
                                                       vss_commit, force_traffic_block,
                                                       ignore_vss);
    }
    std::lock_guard hold(lock_);
    snapshots.push_back(name);
    return static_cast<uint32_t>(snapshot_answer);
  }
  std::vector<std::string> tracking, snapshots;
  uint32_t tracking_answer = 0;
  int64_t snapshot_answer = -1;

 private:
  std::mutex lock_;
  std::vector<HANotification> notifications_;
};

// A storage whose reads come back one byte short.
class ShortReadStorage final : public CLumivaneStorageDevice {
 public:
  uint32_t SendAsyncReadWriteSscCommand(StorageReadWriteRequest* request) override {
    request->record.m_ScsiStatus = ssc::kScsiGood;
    request->record.m_DataTransferLength -= 1;
    request->completion(request->context);
    return 0;
  }
};

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SynchronizationTest : public ImageDeviceHostTest {
 protected:
  void SetUp() override {
    ImageDeviceHostTest::SetUp();
    partner_.lun().AnswerLinkProbes();
    std::string error;
    ASSERT_TRUE(partner_.Start(&error)) << error;
  }
  void TearDown() override {
    partner_.lun().ReleaseHeld();
    if (node_ != nullptr) node_->CancelSynchronization(true);
    device_.reset();
    partner_.Stop();
    ImageDeviceHostTest::TearDown();
  }

  // The source device of `sectors` sectors with random data (a zero stretch at its second
  // bitmap block), its partner linked and not synchronized, the partner's image as large.
  // The source image is written here beside the device; a read-only one keeps no snapshots.
  // Without `with_data` the image stays a hole.
  void Prepare(uint64_t sectors, const ssc::Pairs& keys = {}, bool with_data = true,
               uint32_t partner_type = SYNCH_MIRROR) {
    sectors_ = sectors;
    ASSERT_TRUE(Plain("disk", sectors * kSector, keys));
    source_ = root_ / "volumes" / "C" / "images" / "disk.img";
    std::vector<uint8_t> data(sectors * kSector);
    std::mt19937 random(static_cast<uint32_t>(sectors));
    for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
    const size_t zero_from = std::min<size_t>(data.size(), kBlockSectors * kSector);
    std::fill(data.begin() + zero_from,
              data.begin() + std::min<size_t>(data.size(), 2 * kBlockSectors * kSector), 0);
    if (with_data) {
      WriteSource(0, data);
    } else {
      std::filesystem::resize_file(source_, 0);
      std::filesystem::resize_file(source_, sectors * kSector);
    }
    device_ = std::make_unique<SyncDevice>();
    ASSERT_EQ(device_->BindStorage("disk"), 0u);
    device_->set_is_node_active(true);
    image_ = root_ / "partner.img";
    ASSERT_TRUE(partner_.lun().KeepImage(image_.string(), sectors * kSector, &error_)) << error_;
    node_ = device_->AddPartnerNode(2, partner_type, kPartnerTarget, partner_.port());
    ASSERT_TRUE(Eventually([&] { return node_->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC); }));
    ASSERT_TRUE(Eventually([&] { return node_->GetSyncStatusIsActual(); }));
    node_->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
    node_->SetPartnerStorageSizeInSectors(sectors);
    node_->SyncBitMap().Deinitialize();
    ASSERT_EQ(node_->SyncBitMap().Initialize(sectors, kBlockSectors), 0u);
  }
  void WriteSource(uint64_t offset, const std::vector<uint8_t>& data) {
    std::fstream out(source_, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  // Starts a run of `type` over the whole device; its start result.
  uint32_t Start(uint32_t type, uint32_t continue_sync = 0, uint64_t first = 0,
                 uint32_t block = kRequestSectors) {
    const uint64_t last = sectors_ - 1;
    return node_->Synchronize(type, 0, &device_->storage(), &device_->m_BlocksBarrier, &first,
                              &last, block, kSector, continue_sync);
  }
  // The result of the run that was started, once it has ended.
  uint32_t Ended() {
    EXPECT_TRUE(Eventually([&] { return node_->LastSynchronizationResult() != os::kStillActive; }));
    return node_->LastSynchronizationResult();
  }
  uint32_t Run(uint32_t type, uint32_t continue_sync = 0) {
    const uint32_t started = Start(type, continue_sync);
    if (started != 0) return started;
    return Ended();
  }
  bool ImagesEqual() { return ReadFile(source_) == ReadFile(image_); }
  uint64_t Marked() {
    uint64_t count = 0;
    node_->SyncBitMap().GetChangedRegionsCount(&count);
    return count;
  }
  // The first sector and sector count of every partner data write that arrived.
  std::vector<std::pair<uint64_t, uint32_t>> Writes() {
    std::vector<std::pair<uint64_t, uint32_t>> out;
    for (const ArrivedCommand& c : partner_.lun().Arrived()) {
      if (c.cdb[0] != SCSIOP_LV_HA_WRITE_COMMAND) continue;
      uint64_t first = 0;
      uint32_t count = 0;
      for (int i = 2; i < 10; ++i) first = first << 8 | c.cdb[i];
      for (int i = 10; i < 14; ++i) count = count << 8 | c.cdb[i];
      out.emplace_back(first, count);
    }
    return out;
  }

  ScriptedPartner partner_;
  std::unique_ptr<SyncDevice> device_;
  CHAPartnerNode* node_ = nullptr;
  uint64_t sectors_ = 0;
  std::filesystem::path source_, image_;
  std::string error_;
};

// ---------------------------------------------------------------------------------------------
// Starting and cancelling.

TEST_F(SynchronizationTest, StartsThatAreRefused) {
  ASSERT_NO_FATAL_FAILURE(Prepare(2048, kWithoutSnapshots));
  const uint64_t first = 0, last = 2047;
  CLumivaneStorageDevice* storage = &device_->storage();
  CBlocksBarrier* barrier = &device_->m_BlocksBarrier;
  EXPECT_EQ(node_->Synchronize(1, 0, storage, barrier, &first, nullptr, 512, kSector, 0), 87u);
  EXPECT_EQ(node_->Synchronize(7, 0, storage, barrier, nullptr, &last, 512, kSector, 0), 87u);
  EXPECT_EQ(node_->Synchronize(1, 0, nullptr, barrier, &first, &last, 512, kSector, 0), 87u);
  EXPECT_EQ(node_->Synchronize(1, 0, storage, nullptr, &first, &last, 512, kSector, 0), 87u);
  EXPECT_EQ(node_->Synchronize(5, 0, storage, barrier, nullptr, nullptr, 512, kSector, 0), 87u);
  EXPECT_EQ(node_->Synchronize(1, 0, storage, barrier, &first, &last, 0, kSector, 0), 87u);
  EXPECT_EQ(node_->Synchronize(1, 0, storage, barrier, &last, &first, 512, kSector, 0), 87u);
  // The storage has no snapshots.
  EXPECT_EQ(node_->Synchronize(6, 4, storage, barrier, &first, &last, 512, kSector, 0), 775u);
  EXPECT_EQ(node_->Synchronize(9, 0, storage, barrier, &first, &last, 512, kSector, 0), 1606u);
  node_->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZING);
  EXPECT_EQ(node_->Synchronize(1, 0, storage, barrier, &first, &last, 512, kSector, 0), 183u);
  node_->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  node_->SetSyncStatusIsActual(false);
  EXPECT_EQ(node_->Synchronize(1, 0, storage, barrier, &first, &last, 512, kSector, 0), 21u);
  EXPECT_TRUE(Writes().empty());
  EXPECT_TRUE(device_->notifications().empty());
  EXPECT_EQ(node_->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);

  // Channels of an unknown type, or of a node not initialised.
  EXPECT_EQ(node_->AddChannel(3, kTransportInitiatorLibrary, 1, ConnParams{}, CHAPAuthParams{},
                              15, 0),
            87u);
  auto* bare = new CHAPartnerNode();
  EXPECT_EQ(bare->AddChannel(1, kTransportInitiatorLibrary, 1, ConnParams{}, CHAPAuthParams{},
                             15, 0),
            575u);
  EXPECT_EQ(bare->CancelSynchronization(true), 1168u);
  bare->dereference();
}

TEST_F(SynchronizationTest, AFastSnapshotRequestWithoutSnapshotsFallsBackToAWholeRangeRun) {
  ASSERT_NO_FATAL_FAILURE(Prepare(2048, kWithoutSnapshots));
  // Fast synchronisation is not enabled before a first complete run: full hash it is.
  ASSERT_EQ(node_->Synchronize(5, 3, &device_->storage(), &device_->m_BlocksBarrier, nullptr,
                               nullptr, kRequestSectors, kSector, 0),
            87u);  // the whole-range fallback needs the range
  const uint64_t first = 0, last = sectors_ - 1;
  ASSERT_EQ(node_->Synchronize(5, 3, &device_->storage(), &device_->m_BlocksBarrier, &first,
                               &last, kRequestSectors, kSector, 0),
            0u);
  EXPECT_EQ(Ended(), 0u);
  ASSERT_FALSE(device_->notifications().empty());
  EXPECT_EQ(device_->notifications().front().NotifyNumber,
            HA_NN_PARTNER_NODE_SYNCHRONIZATION_STARTED);
  EXPECT_EQ(device_->notifications().front().argument, 7u);
  EXPECT_TRUE(ImagesEqual());
  // Now that it is enabled, the fast fallback is taken.
  device_->ClearNotifications();
  ASSERT_EQ(node_->Synchronize(5, 3, &device_->storage(), &device_->m_BlocksBarrier, &first,
                               &last, kRequestSectors, kSector, 0),
            0u);
  EXPECT_EQ(Ended(), 0u);
  EXPECT_EQ(device_->notifications().front().argument, 2u);
}

// A start finds the partner's bitmap gone (a failed mark took it) and builds it again for every
// run but a fast one (which needs it whole) and one towards an asynchronous replica (which its
// tracker serves): the snapshot runs among them, since client writes that reach the partner
// only through their marks while a snapshot run holds their forwarding back would have nowhere
// to be kept.
TEST_F(SynchronizationTest, AStartWithoutABitmapBuildsItForEveryRunButTowardsAReplica) {
  const struct {
    const char* what;
    uint32_t type;
    uint32_t snapshot;
    uint32_t partner_type;
    bool rebuilt;
  } cases[] = {
      {"full", 1, 0, SYNCH_MIRROR, true},
      {"full hash", 7, 0, SYNCH_MIRROR, true},
      {"fast snapshot", 5, 3, SYNCH_MIRROR, true},
      {"full snapshot", 6, 3, SYNCH_MIRROR, true},
      {"full towards an asynchronous replica", 1, 0, ASYNCH_REPLICA, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(Prepare(2048, {}, true, c.partner_type));
    if (c.partner_type == ASYNCH_REPLICA) {
      partner_.lun().AnswerControl(COMMAND_HA_GET_SNAPSHOTS_LIST, AnswerWords({0, 0}, 8));
    }
    node_->SyncBitMap().Deinitialize();
    partner_.lun().HoldWrites();  // the run stays at its first copies while the bitmap is read
    const uint64_t first = 0, last = sectors_ - 1;
    ASSERT_EQ(node_->Synchronize(c.type, c.snapshot, &device_->storage(), &device_->m_BlocksBarrier, &first,
                                 &last, kRequestSectors, kSector, 0),
              0u);
    EXPECT_EQ(node_->IsSyncStorageBitMapInitialized(), c.rebuilt);
    partner_.lun().ReleaseHeld();
    node_->CancelSynchronization(true);
  }
}

// An asynchronous replica over a storage without snapshots presents its newest journals over
// its storage, and a run from it copies what it presents: the sectors a journal holds travel as
// the journal has them, the rest as the storage has it. Over a storage that keeps snapshots, or
// on a synchronous node, the storage alone is read.
TEST_F(SynchronizationTest, AReplicaOverAStorageWithoutSnapshotsSendsWhatItsTrackerPresents) {
  const struct {
    const char* what;
    ssc::Pairs keys;
    uint32_t own_type;
    bool through_tracker;
  } cases[] = {
      {"a replica without storage snapshots", kWithoutSnapshots, ASYNCH_REPLICA, true},
      {"a replica over a storage that keeps snapshots", {}, ASYNCH_REPLICA, false},
      {"a synchronous node", kWithoutSnapshots, SYNCH_MIRROR, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(Prepare(2048, c.keys));
    // The replica's header, with the journals' folder and region maps.
    UseTestHeaderKey();
    std::filesystem::create_directories(root_ / "volumes" / "C" / "journals");
    HeaderDocument header;
    const std::vector<ssc::NameValuePair> pairs = {
        {"name", "disk"}, {"plugin", "ImagePlugin"}, {"file", "C:\\images\\disk.img"}, {"size", "1"}};
    ASSERT_EQ(header.CreateFromParameters("C:\\disk.lvdsk", pairs.data(), static_cast<uint32_t>(pairs.size())), 0);
    HeaderNodeRef replication = header.GetStorageByLun(0, true).AddReplicationService();
    HeaderNodeRef journals = header.AddSystemStorage(4, "C:\\journals", 0, 0, 0, true);
    ASSERT_EQ(replication.AddStorageRef(journals).GetOrAddChild("snapshots").SetFlag(true), 0);
    ASSERT_EQ(replication.GetOrAddChild("mapping").SetFlag(true), 0);
    ASSERT_EQ(header.Save(), 0);
    ImageFileStorage storage(source_.string(), sectors_);
    ReportedEvents events;
    TrackerSetup setup;
    setup.event_callback = &ReportedEvents::Callback;
    setup.event_context = &events;
    setup.device_name = "disk";
    setup.tracker_id[0] = 0x5A;
    setup.header = &header;
    setup.storage = &storage;
    CChangedBlockTracker tracker;
    ASSERT_EQ(tracker.Initialize(setup), 0u);
    // Sectors 16 to 23 as the replica's newest journal holds them.
    const std::vector<uint8_t> journal(8 * kSector, 0xA5);
    ASSERT_EQ(tracker.RecordWrite(16, 8, journal.data(), static_cast<uint32_t>(journal.size()), 0), 0u);
    ASSERT_EQ(tracker.FlushCurrentPage(false), 0u);

    const uint32_t number = device_->node_number();
    device_->set_node(number, c.own_type);
    device_->change_tracker = &tracker;
    const uint32_t result = Run(1);
    device_->change_tracker = nullptr;
    device_->set_node(number, SYNCH_MIRROR);
    ASSERT_EQ(result, 0u);
    std::vector<uint8_t> expected = ReadFile(source_);
    if (c.through_tracker) std::fill(expected.begin() + 16 * kSector, expected.begin() + 24 * kSector, 0xA5);
    EXPECT_TRUE(ReadFile(image_) == expected) << "the partner's sectors 16 to 23 differ from what the replica presents";
    EXPECT_EQ(tracker.Deinitialize(), 0u);
  }
}

TEST_F(SynchronizationTest, AContinuedRunKeepsTheResumePointAndRequestSize) {
  ASSERT_NO_FATAL_FAILURE(Prepare(2048));
  // A run of one request of 64 sectors at 1000 leaves its context there.
  const uint64_t first = 1000, one_request = 1063, last = 2047, zero = 0;
  ASSERT_EQ(node_->Synchronize(1, 0, &device_->storage(), &device_->m_BlocksBarrier, &first,
                               &one_request, 64, kSector, 0),
            0u);
  ASSERT_EQ(Ended(), 0u);
  EXPECT_EQ(node_->GetSyncThreadContext().StartSector, 1000u);
  EXPECT_EQ(node_->GetSyncThreadContext().IOBlockSizeInSectors, 64u);
  node_->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  ASSERT_EQ(node_->Synchronize(1, 0, &device_->storage(), &device_->m_BlocksBarrier, &zero,
                               &last, 128, kSector, 1),
            0u);
  ASSERT_EQ(Ended(), 0u);
  const auto writes = Writes();
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(writes[1], (std::pair<uint64_t, uint32_t>{1000, 64}));
  EXPECT_EQ(writes[2], (std::pair<uint64_t, uint32_t>{1064, 64}));
  EXPECT_EQ(writes.back().first + writes.back().second, 2048u);
  // The continued run told the partner so.
  bool continued = false;
  for (const ArrivedCommand& c : partner_.lun().Arrived()) {
    if (c.cdb[0] == 0xF3 && c.cdb[1] == COMMAND_HA_SYNCHRONIZATION_PRE_START_NOTIFY) {
      continued = c.cdb[6] == 1;  // the parameter, little-endian
    }
  }
  EXPECT_TRUE(continued);
}

TEST_F(SynchronizationTest, ASecondStartIsRefusedAndACancelWithoutWaitingEndsTheRun) {
  ASSERT_NO_FATAL_FAILURE(Prepare(16384));  // 32 requests
  EXPECT_EQ(node_->CancelSynchronization(true), 1168u);
  partner_.lun().HoldWrites();
  ASSERT_EQ(Start(1), 0u);
  EXPECT_TRUE(node_->GetIsSynchronizingByCurrent());
  EXPECT_EQ(node_->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZING);
  ASSERT_TRUE(Eventually([&] { return partner_.lun().Held() == 16; }));
  EXPECT_EQ(Start(1), 183u);
  EXPECT_EQ(node_->CancelSynchronization(false), 0u);
  EXPECT_EQ(node_->LastSynchronizationResult(), os::kStillActive);
  partner_.lun().ReleaseHeld();
  EXPECT_EQ(Ended(), 1223u);
  // The request the thread was waiting to issue, and none after the stop was seen.
  EXPECT_EQ(Writes().size(), 17u);
  EXPECT_EQ(node_->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  EXPECT_FALSE(node_->GetIsSynchronizingByCurrent());
  EXPECT_EQ(node_->GetSyncPercent(), 0u);
  EXPECT_EQ(device_->numbers(),
            (std::vector<uint32_t>{HA_NN_PARTNER_NODE_SYNCHRONIZATION_STARTED,
                                   HA_NN_PARTNER_NODE_SYNCHRONIZATION_CANCELED}));
  // The node's end cancels and waits.
  partner_.lun().HoldWrites();
  ASSERT_EQ(Start(7), 0u);
  ASSERT_TRUE(Eventually([&] { return partner_.lun().Held() == 16; }));
  // Released only once the stop is asked for: released earlier, the run could end whole first.
  os::Thread release;
  release.Start([&] {
    Eventually([&] { return node_->SyncStopRequested(); });
    partner_.lun().ReleaseHeld();
    return 0u;
  });
  EXPECT_EQ(node_->CancelSynchronization(true), 0u);
  EXPECT_EQ(node_->LastSynchronizationResult(), 1223u);
  release.Join(os::kInfinite);
}

// The partner's own request (COMMAND_HA_SYNCHRONIZATION_REQUEST) starts the run over the whole
// storage in 256 KiB requests, and is refused while this node cannot be the source.
// A run with nothing to copy ends at once, maybe before its start has returned: the mark that this
// node synchronises the partner goes with it every time, or the partner, asking after a restart
// who synchronises it, would be told for ever that this node does.
TEST_F(SynchronizationTest, ARunThatEndsAtOnceLeavesNoMarkThatItSynchronisesThePartner) {
  ASSERT_NO_FATAL_FAILURE(Prepare(1024));
  for (int run = 0; run < 600; ++run) {
    node_->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
    ASSERT_EQ(Run(2), 0u) << "run " << run;
    ASSERT_FALSE(node_->GetIsSynchronizingByCurrent()) << "run " << run;
  }
}

TEST_F(SynchronizationTest, APartnersSynchronizationRequestStartsTheRunOverTheWholeStorage) {
  ASSERT_NO_FATAL_FAILURE(Prepare(2125));
  SessionList session(kPartnerTarget, "");
  // The CDB parameter's bytes: the type, the restart flag, then the snapshot id from byte 4.
  const auto request = [&](uint64_t parameter, uint16_t version = 1) {
    auto command = std::make_unique<Control>(COMMAND_HA_SYNCHRONIZATION_REQUEST, version, 0,
                                             parameter);
    command->record.m_SessionInfo = &session.bytes;
    device_->OnScsiOp_CustomControl(&command->record);
    return command;
  };
  // This node is not synchronized itself: it has nothing to give.
  EXPECT_EQ(request(HA_SYNC_TYPE_FULL)->record.m_ScsiStatus, ssc::kScsiCheckCondition);
  EXPECT_EQ(Writes().size(), 0u);
  device_->set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);
  EXPECT_EQ(request(HA_SYNC_TYPE_FULL, 2)->Sense(), (ssc::SenseCode{0x0B, 0xA1, 0}));
  // A type no thread runs is a refusal, never a started run.
  EXPECT_EQ(request(9)->record.m_ScsiStatus, ssc::kScsiCheckCondition);

  partner_.lun().HoldWrites();
  EXPECT_EQ(request(HA_SYNC_TYPE_FULL_HASH)->record.m_ScsiStatus, ssc::kScsiGood);
  ASSERT_TRUE(Eventually([&] { return partner_.lun().Held() > 0; }));
  // A second request while the run goes on is "not now".
  const auto again = request(HA_SYNC_TYPE_FULL);
  EXPECT_EQ(again->record.m_ScsiStatus, ssc::kScsiCheckCondition);
  EXPECT_EQ(again->Sense(), (ssc::SenseCode{0x02, 0x08, 0x00}));
  partner_.lun().ReleaseHeld();
  EXPECT_EQ(Ended(), 0u);
  EXPECT_TRUE(ImagesEqual());
  for (const auto& [first, count] : Writes()) EXPECT_LE(count, kRequestSectors) << first;
}

// ---------------------------------------------------------------------------------------------
// Runs, with the partner's image compared.

// Sizes: one request, not a multiple of the bitmap block (nor of a request), a few requests.
class SynchronizationRunTest : public SynchronizationTest,
                               public ::testing::WithParamInterface<uint64_t> {};

TEST_P(SynchronizationRunTest, FullFullHashAndFastRunsLeaveThePartnerEqualToTheSource) {
  ASSERT_NO_FATAL_FAILURE(Prepare(GetParam()));
  ASSERT_EQ(Run(1), 0u);
  EXPECT_TRUE(ImagesEqual());
  EXPECT_EQ(partner_.lun().ImageMd5(), Md5Of(ReadFile(source_)));
  EXPECT_EQ(node_->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZED);
  EXPECT_EQ(node_->GetSyncPercent(), 100u);
  EXPECT_TRUE(node_->IsFastSyncEnabled());
  EXPECT_EQ(Marked(), 0u);
  EXPECT_EQ(device_->numbers(),
            (std::vector<uint32_t>{HA_NN_PARTNER_NODE_SYNCHRONIZATION_STARTED,
                                   HA_NN_PARTNER_NODE_SYNCHRONIZATION_COMPLETE_SUCCESSFULLY}));
  for (const auto& [first, count] : Writes()) {
    EXPECT_LE(first + count, sectors_) << first;
  }
  EXPECT_EQ(partner_.lun().ControlCount(COMMAND_HA_SYNCHRONIZATION_PRE_START_NOTIFY), 1u);

  // Full hash over a source that changed everywhere.
  std::vector<uint8_t> changed(sectors_ * kSector);
  std::mt19937 random(7);
  for (uint8_t& byte : changed) byte = static_cast<uint8_t>(random());
  WriteSource(0, changed);
  node_->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  ASSERT_EQ(Run(7), 0u);
  EXPECT_TRUE(ImagesEqual());
  EXPECT_EQ(node_->GetSyncPercent(), 100u);

  // Fast: only the marked blocks travel, the last (partial) block among them.
  node_->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  const std::vector<uint8_t> sector(kSector, 0xC3);
  WriteSource(0, sector);
  WriteSource((sectors_ - 1) * kSector, sector);
  node_->MarkSyncStorageRegion(0, 1);
  node_->MarkSyncStorageRegion(sectors_ - 1, 1);
  const size_t before = Writes().size();
  ASSERT_EQ(Run(2), 0u);
  EXPECT_TRUE(ImagesEqual());
  EXPECT_EQ(Marked(), 0u);
  EXPECT_EQ(Writes().size() - before, sectors_ <= kBlockSectors ? 1u : 2u);
  EXPECT_EQ(Writes().back().first + Writes().back().second, sectors_);
  // An empty bitmap: success at once, nothing sent.
  node_->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  ASSERT_EQ(Run(2), 0u);
  EXPECT_EQ(Writes().size() - before, sectors_ <= kBlockSectors ? 1u : 2u);
  EXPECT_EQ(node_->GetSyncPercent(), 100u);
  EXPECT_EQ(node_->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZED);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SynchronizationRunTest,
                         ::testing::Values(uint64_t{kRequestSectors}, uint64_t{2048 + 77},
                                           uint64_t{8192}));

TEST_F(SynchronizationTest, ARunTowardsAnAsynchronousReplicaStartsItsTrackerAndSeedsIt) {
  struct Case {
    const char* what;
    uint32_t type;
    uint32_t tracking_answer, snapshot_answer;
    uint32_t result;
    std::vector<std::string> tracking, snapshots;
    bool seeding_failed;  // event 810
  };
  const Case cases[] = {
      // The replica lists no snapshot: no initial one, the seeding one after the copy.
      {"full", 1, 0, 0, 0, {"enable reset", "enable"}, {"Synchronization complete"}, false},
      {"full hash", 7, 0, 0, 0, {"enable reset", "enable"}, {"Synchronization complete"}, false},
      {"a seeding snapshot that fails", 1, 0, 31, 0, {"enable reset", "enable"},
       {"Synchronization complete"}, true},
      {"a tracker that does not start", 1, 6643, 0, 6643, {"enable reset"}, {}, false},
      {"a full hash whose tracker does not start", 7, 6643, 0, 6643, {"enable reset"}, {},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(Prepare(2048, kWithoutSnapshots, true, ASYNCH_REPLICA));
    partner_.lun().AnswerControl(COMMAND_HA_GET_SNAPSHOTS_LIST, AnswerWords({0, 0}, 8));
    device_->tracking_answer = c.tracking_answer;
    device_->snapshot_answer = c.snapshot_answer;
    device_->ClearEvents();
    EXPECT_EQ(Run(c.type), c.result);
    EXPECT_EQ(device_->tracking, c.tracking);
    EXPECT_EQ(device_->snapshots, c.snapshots);
    const std::vector<uint16_t> events = device_->events();
    EXPECT_EQ(std::count(events.begin(), events.end(), 810), c.seeding_failed ? 1 : 0);
    EXPECT_EQ(ImagesEqual(), c.result == 0);
  }
}

TEST_F(SynchronizationTest, AFreshRunTakesTheSnapshotTheReplicaHoldsLastFirst) {
  ASSERT_NO_FATAL_FAILURE(Prepare(2048, kWithoutSnapshots, true, ASYNCH_REPLICA));
  // The replica lists two snapshots, "b" last.
  ScriptedAnswer listed = AnswerWords({0, 2 * 833}, 8 + 2 * 833);
  std::memcpy(listed.data.data() + 8 + 833 + 12, "b", 1);
  partner_.lun().ScriptControl(COMMAND_HA_GET_SNAPSHOTS_LIST,
                               {AnswerWords({122, 2 * 833}), listed});
  node_->SetPartnerNodeVersion(135);
  device_->snapshot_answer = 0;
  ASSERT_EQ(Run(1), 0u);
  EXPECT_EQ(device_->snapshots, (std::vector<std::string>{"b", "Synchronization complete"}));
  // A run that continues an earlier one takes none, though the replica lists the same.
  partner_.lun().ScriptControl(COMMAND_HA_GET_SNAPSHOTS_LIST,
                               {AnswerWords({122, 2 * 833}), listed});
  device_->snapshots.clear();
  node_->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  ASSERT_EQ(Run(1, 1), 0u);
  EXPECT_EQ(device_->snapshots, std::vector<std::string>{"Synchronization complete"});
}

TEST_F(SynchronizationTest, ARegionMarkedBehindTheCursorIsCopiedBeforeTheFastRunEnds) {
  ASSERT_NO_FATAL_FAILURE(Prepare(8192));
  ASSERT_EQ(Run(1), 0u);
  node_->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  // 32 marked blocks: the first 16 are in flight, held at the partner.
  for (uint64_t block = 0; block < 32; ++block) {
    WriteSource(block * kBlockSectors * kSector, std::vector<uint8_t>(kSector, uint8_t(block + 1)));
    node_->MarkSyncStorageRegion(block * kBlockSectors, 1);
  }
  partner_.lun().HoldWrites();
  ASSERT_EQ(Start(2), 0u);
  ASSERT_TRUE(Eventually([&] { return partner_.lun().Held() == 16; }));
  // Block 0, copied already, changes again and is marked behind the cursor.
  WriteSource(0, std::vector<uint8_t>(kSector, 0xEE));
  node_->MarkSyncStorageRegion(0, 1);
  partner_.lun().ReleaseHeld();
  EXPECT_EQ(Ended(), 0u);
  EXPECT_TRUE(ImagesEqual());
  EXPECT_EQ(Marked(), 0u);
  EXPECT_EQ(node_->GetSyncPercent(), 100u);
}

// Client writes through the device while a full run copies: the barrier orders each against the
// copy of its blocks, so the partner ends equal to the source whichever comes first.
TEST_F(SynchronizationTest, ClientWritesDuringAFullRunLeaveThePartnerEqualToTheSource) {
  ASSERT_NO_FATAL_FAILURE(Prepare(16384));
  device_->set_sync_status(HA_SYNC_STATUS_SYNCHRONIZED);
  TestSession client("iqn.2026-12.local.lumivane:client");
  ASSERT_EQ(device_->RegisterSession(client.entry()), 0u);
  ASSERT_EQ(Dispatch(*device_, &client, {0, 0, 0, 0, 0, 0}).key, ssc::kSenseUnitAttention);
  ASSERT_EQ(Start(1), 0u);
  std::mt19937 random(3);
  int writes = 0;
  // Writes while the run lasts, spread over the whole device, and a few after its end.
  while ((node_->LastSynchronizationResult() == os::kStillActive || writes < 40) && writes < 400) {
    const uint32_t block = static_cast<uint32_t>(random() % (16384 - 8));
    std::vector<uint8_t> data(8 * kSector, static_cast<uint8_t>(writes + 1));
    const std::vector<uint8_t> cdb = {0x2A, 0, uint8_t(block >> 24), uint8_t(block >> 16),
                                      uint8_t(block >> 8), uint8_t(block), 0, 0, 8, 0};
    const Completed written = Dispatch(*device_, &client, cdb, data);
    ASSERT_EQ(written.scsi_status, ssc::kScsiGood) << int(written.key) << "/" << int(written.asc);
    ++writes;
  }
  EXPECT_EQ(Ended(), 0u);
  EXPECT_TRUE(ImagesEqual());
  EXPECT_EQ(Marked(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Failures.

TEST_F(SynchronizationTest, AFailedRequestEndsTheFullRunAfterTheDrainAndHalvesTheNextRequests) {
  ASSERT_NO_FATAL_FAILURE(Prepare(8192));
  std::vector<ScriptedAnswer> answers(3, Good());
  answers.push_back(CheckCondition(0x0B, 0x47, 0));
  partner_.lun().Script(SCSIOP_LV_HA_WRITE_COMMAND, answers);
  ASSERT_EQ(Run(1), 31u);
  EXPECT_EQ(node_->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  EXPECT_EQ(node_->GetSyncPercent(), 0u);
  EXPECT_FALSE(node_->GetIsSynchronizingByCurrent());
  EXPECT_EQ(device_->numbers().back(), HA_NN_PARTNER_NODE_SYNCHRONIZATION_COMPLETE_WITH_ERROR);
  EXPECT_GE(Marked(), 4u);  // the failed request's blocks are marked again
  const SyncThreadContext left = node_->GetSyncThreadContext();
  EXPECT_EQ(left.IOBlockSizeInSectors, kRequestSectors / 2);
  EXPECT_LE(left.StartSector, 3u * kRequestSectors);

  // The continued run resumes there in halved requests and completes the copy.
  const size_t before = Writes().size();
  ASSERT_EQ(Run(1, 1), 0u);
  EXPECT_TRUE(ImagesEqual());
  EXPECT_EQ(Writes()[before].first, left.StartSector);
  EXPECT_EQ(Writes()[before].second, kRequestSectors / 2);
}

TEST_F(SynchronizationTest, AFailedFastBlockStaysMarkedAndTheNextRunCopiesIt) {
  ASSERT_NO_FATAL_FAILURE(Prepare(4096));
  ASSERT_EQ(Run(1), 0u);
  node_->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  for (uint64_t block : {1, 5, 9}) {
    WriteSource(block * kBlockSectors * kSector, std::vector<uint8_t>(kSector, 0x77));
    node_->MarkSyncStorageRegion(block * kBlockSectors, kBlockSectors);
  }
  partner_.lun().Script(SCSIOP_LV_HA_WRITE_COMMAND, {CheckCondition(0x0B, 0x47, 0)});
  ASSERT_EQ(Run(2), 31u);
  EXPECT_GE(Marked(), 1u);
  EXPECT_EQ(device_->numbers().back(), HA_NN_PARTNER_NODE_SYNCHRONIZATION_COMPLETE_WITH_ERROR);
  EXPECT_EQ(node_->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  ASSERT_EQ(Run(2), 0u);
  EXPECT_EQ(Marked(), 0u);
  EXPECT_TRUE(ImagesEqual());
}

TEST_F(SynchronizationTest, ACancelledFastRunLeavesTheUncopiedBlocksMarked) {
  ASSERT_NO_FATAL_FAILURE(Prepare(8192));
  ASSERT_EQ(Run(1), 0u);
  node_->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  node_->MarkSyncStorageRegion(0, 8192);
  device_->ClearNotifications();
  partner_.lun().HoldWrites();
  ASSERT_EQ(Start(2), 0u);
  ASSERT_TRUE(Eventually([&] { return partner_.lun().Held() == 16; }));
  EXPECT_EQ(node_->CancelSynchronization(false), 0u);
  partner_.lun().ReleaseHeld();
  EXPECT_EQ(Ended(), 1223u);
  EXPECT_EQ(node_->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  EXPECT_EQ(device_->numbers().back(), HA_NN_PARTNER_NODE_SYNCHRONIZATION_CANCELED);
  EXPECT_GE(Marked(), 64u - 17u);
  ASSERT_EQ(Run(2), 0u);
  EXPECT_TRUE(ImagesEqual());
}

// A stop asked once every copy is out, while the run waits for the last ones (the synchronizer
// leaving the mirror itself, which cancels its runs after it counted itself out): the run does
// not end counting the partner in step, whether the copies come back well or not. Of each run
// type: full (1), fast (2), full hash (7).
class StopWhileDrainingTest : public SynchronizationTest,
                              public ::testing::WithParamInterface<uint32_t> {};

TEST_P(StopWhileDrainingTest, EndsTheRunOutOfStep) {
  ASSERT_NO_FATAL_FAILURE(Prepare(1536));
  // No zero block, whose copy may go as a WRITE SAME that is not held: twelve block copies for
  // the fast run, three requests for the others.
  WriteSource(kBlockSectors * kSector, std::vector<uint8_t>(kBlockSectors * kSector, 0xA5));
  const size_t copies = GetParam() == 2 ? 12 : 3;
  // A fast run needs one that ended well before it.
  ASSERT_EQ(Run(1), 0u);
  node_->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  node_->MarkSyncStorageRegion(0, 1536);
  device_->ClearNotifications();
  partner_.lun().HoldWrites();
  ASSERT_EQ(Start(GetParam()), 0u);
  ASSERT_TRUE(Eventually([&] { return partner_.lun().Held() == copies; }))
      << partner_.lun().Held() << " held";
  EXPECT_EQ(node_->CancelSynchronization(false), 0u);
  partner_.lun().ReleaseHeld();
  EXPECT_EQ(Ended(), 1223u);
  EXPECT_EQ(node_->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  EXPECT_FALSE(node_->GetIsSynchronizingByCurrent());
  EXPECT_EQ(device_->numbers().back(), HA_NN_PARTNER_NODE_SYNCHRONIZATION_CANCELED);
}

INSTANTIATE_TEST_SUITE_P(Runs, StopWhileDrainingTest, ::testing::Values(1u, 2u, 7u));

// A write the partner missed that its bitmap cannot take (past the storage, as after a resize
// the partners took and this node did not) while a fast run copies, or before a fast run that
// finds nothing marked: neither run counts the partner in step without it, a full one does.
TEST_F(SynchronizationTest, AMarkLostBeforeOrDuringAFastRunLeavesThePartnerOutOfStep) {
  ASSERT_NO_FATAL_FAILURE(Prepare(8192));
  ASSERT_EQ(Run(1), 0u);
  node_->SetSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  for (uint64_t block = 0; block < 32; ++block) node_->MarkSyncStorageRegion(block * kBlockSectors, 1);
  partner_.lun().HoldWrites();
  ASSERT_EQ(Start(2), 0u);
  ASSERT_TRUE(Eventually([&] { return partner_.lun().Held() == 16; }));
  EXPECT_NE(node_->MarkSyncStorageRegion(sectors_ + kBlockSectors, 8), 0u);
  partner_.lun().ReleaseHeld();
  EXPECT_NE(Ended(), 0u);
  EXPECT_EQ(node_->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);

  // Nothing marked that the bitmap holds: the lost mark still keeps the run from its end.
  ASSERT_TRUE(node_->MarksLost());
  node_->SyncBitMap().Deinitialize();
  ASSERT_EQ(node_->SyncBitMap().Initialize(sectors_, kBlockSectors), 0u);
  EXPECT_NE(Run(2), 0u);
  EXPECT_EQ(node_->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);

  EXPECT_EQ(Run(1), 0u);
  EXPECT_EQ(node_->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZED);
  EXPECT_FALSE(node_->MarksLost());
  EXPECT_TRUE(ImagesEqual());
}

TEST_F(SynchronizationTest, AShortReadFailsTheTaskAsAStorageFailureAndMarksTheRegion) {
  ASSERT_NO_FATAL_FAILURE(Prepare(2048));
  ShortReadStorage storage;
  const uint64_t first = 0, last = kBlockSectors - 1;
  ASSERT_EQ(node_->Synchronize(1, 0, &storage, &device_->m_BlocksBarrier, &first, &last,
                               kBlockSectors, kSector, 0),
            0u);
  EXPECT_EQ(Ended(), 31u);
  EXPECT_TRUE(Writes().empty());
  EXPECT_EQ(Marked(), 1u);
  bool storage_failure = false;
  for (const HANotification& n : device_->notifications()) {
    if (n.NotifyNumber == HA_NN_STORAGE_IO_OPERATION_FAILED) {
      storage_failure = true;
      EXPECT_EQ(n.ulPartnerNodeId, node_->GetID());
    }
  }
  EXPECT_TRUE(storage_failure);
}

// A task whose buffer cannot be had fails without touching the storage: no storage failure.
TEST_F(SynchronizationTest, ATaskWithoutItsBufferFailsAndMarksItsRegionButNotTheStorage) {
  ASSERT_NO_FATAL_FAILURE(Prepare(2048));
  CSyncTasksPool<CReadWriteSyncTask> pool;
  ASSERT_EQ(pool.Initialize(1), 0u);
  CReadWriteSyncTask* task = pool.PopTask(false);
  // 2048 sectors of 4 MiB: more than a buffer may hold.
  task->Initialize(device_.get(), node_, &device_->storage(), &device_->m_BlocksBarrier, &pool, 0,
                   2048, 4u << 20);
  task->ExecuteTask();
  EXPECT_TRUE(pool.IsPoolFull());
  EXPECT_EQ(device_->m_BlocksBarrier.size(), 0u);
  EXPECT_EQ(Marked(), 16u);
  EXPECT_TRUE(node_->GetSyncTaskFailedFlag());
  EXPECT_TRUE(device_->notifications().empty());
  EXPECT_TRUE(Writes().empty());
}

TEST_F(SynchronizationTest, ProgressOnlyMovesForwardUntilAFailureSetsItBack) {
  ASSERT_NO_FATAL_FAILURE(Prepare(2048));
  node_->SetSyncTaskFailedFlag(false);
  struct Step {
    uint64_t first;
    bool failed;
    uint64_t progress;
  };
  const Step steps[] = {{512, false, 512}, {256, false, 512}, {1024, false, 1024},
                        {1536, true, 1024}, {256, true, 256}, {2000, false, 256}};
  for (const Step& step : steps) {
    node_->RecordSyncTaskOutcome(step.first, step.failed);
    EXPECT_EQ(node_->GetSyncThreadContext().StartSector, step.progress) << step.first;
  }
  EXPECT_TRUE(node_->GetSyncTaskFailedFlag());
}

// ---------------------------------------------------------------------------------------------
// The tasks of a run over a snapshot.

TEST_F(SynchronizationTest, PackagedTasksSendZeroRegionsAsWriteSameWithUnmap) {
  ASSERT_NO_FATAL_FAILURE(Prepare(2048));  // its second block reads as zeros
  {
    std::fstream image(image_, std::ios::binary | std::ios::in | std::ios::out);
    const std::vector<char> ones(2048 * kSector, '\xFF');
    image.write(ones.data(), static_cast<std::streamsize>(ones.size()));
  }
  node_->MarkSyncStorageRegion(0, 2048);
  CLumivaneStorageDevice unopened;
  CSyncTasksPool<CPackagedSyncTask> pool;
  ASSERT_EQ(pool.Initialize(4), 0u);
  struct Region {
    uint64_t first;
    CLumivaneStorageDevice* storage;
  };
  const Region regions[] = {{0, &device_->storage()},    // data: a partner data write
                            {128, &device_->storage()},  // zeros read: WRITE SAME
                            {256, nullptr},              // no storage: WRITE SAME, nothing read
                            {384, &unopened}};           // a read that cannot start: 1117
  for (const Region& region : regions) {
    CPackagedSyncTask* task = pool.PopTask(false);
    task->Initialize(device_.get(), node_, region.storage, nullptr, &pool, region.first,
                     kBlockSectors, kSector);
    task->ExecuteTask();
  }
  pool.WaitFullPool(false, 10);

  std::vector<ArrivedCommand> same;
  size_t data_writes = 0;
  for (const ArrivedCommand& c : partner_.lun().Arrived()) {
    if (c.cdb[0] == 0x93) same.push_back(c);
    if (c.cdb[0] == SCSIOP_LV_HA_WRITE_COMMAND) {
      ++data_writes;
      EXPECT_EQ(c.data.size(), kBlockSectors * kSector);
      EXPECT_EQ(c.cdb[14], kPartnerWriteSynchronization);
    }
  }
  EXPECT_EQ(data_writes, 1u);
  ASSERT_EQ(same.size(), 2u);
  for (const ArrivedCommand& c : same) {
    EXPECT_EQ(c.cdb[1], 0x08);  // UNMAP
    EXPECT_EQ(c.cdb[13], kBlockSectors);
    EXPECT_EQ(c.data, std::vector<uint8_t>(kSector, 0));
  }
  const std::vector<uint8_t> source = ReadFile(source_), image = ReadFile(image_);
  EXPECT_TRUE(std::equal(source.begin(), source.begin() + 256 * kSector, image.begin()));
  EXPECT_TRUE(std::all_of(image.begin() + 256 * kSector, image.begin() + 384 * kSector,
                          [](uint8_t byte) { return byte == 0; }));
  // Only the failed region stays marked with the blocks no task took; the read's failure is the
  // storage's.
  EXPECT_EQ(Marked(), 16u - 3u);
  EXPECT_TRUE(node_->GetSyncTaskFailedFlag());
  ASSERT_EQ(device_->numbers(), std::vector<uint32_t>{HA_NN_STORAGE_IO_OPERATION_FAILED});
}

// ---------------------------------------------------------------------------------------------
// The snapshot runs: the source image's snapshots through its plug-in, the partner's image
// compared with what the snapshot or the device holds.

class SnapshotSynchronizationTest : public SynchronizationTest {
 protected:
  void PrepareSnapshots(uint64_t sectors, bool with_data = true) {
    ASSERT_NO_FATAL_FAILURE(Prepare(sectors, {}, with_data));
    ASSERT_EQ(device_->storage().InitializeSnapshotsMetaData(), 0u);
    partner_.lun().AnswerControl(COMMAND_HA_GET_ASYNC_TASK_STATUS, TaskStatus(0));
  }
  // Writes `sectors` sectors of `fill` at `first` through the device, so its snapshots see it.
  void WriteThrough(uint64_t first, uint32_t sectors, uint8_t fill) {
    std::vector<uint8_t> data(sectors * kSector, fill);
    uint8_t status = 0xFF, sense[18] = {};
    ASSERT_EQ(device_->storage().SendReadWriteSscCommand(first, sectors, kSector, data.data(),
                                                         uint32_t(data.size()), &status, sense,
                                                         true),
              0u);
    ASSERT_EQ(status, ssc::kScsiGood);
  }
  void Take(uint32_t sync_id, uint32_t type, const std::string& name,
            const std::string& description = "by the test", uint64_t time = 0) {
    uint32_t internal_id = 0;
    ASSERT_EQ(device_->storage().CreateSnapshot(0, 1, name, description, sync_id, type, 0,
                                                &internal_id, time, 0, 0, 0, 0),
              0u);
  }
  std::vector<std::string> SnapshotNames() {
    std::vector<SnapshotInformation> list;
    EXPECT_EQ(device_->storage().GetSnapshotsList(&list, true), 0u);
    std::vector<std::string> names;
    for (const SnapshotInformation& s : list) names.emplace_back(s.name);
    return names;
  }
  // The snapshots committed on the partner: name, description, sync id, type, time.
  struct Committed {
    std::string name, description;
    uint32_t sync_id = 0, type = 0;
    uint64_t time = 0;
    bool operator==(const Committed&) const = default;
  };
  std::vector<Committed> Commits() {
    std::vector<Committed> out;
    for (const ArrivedCommand& c : partner_.lun().Arrived()) {
      if (c.cdb[0] != 0xF3 || c.cdb[1] != COMMAND_HA_CREATE_SNAPSHOT) continue;
      namespace at = snapshot_request;
      const auto text = [&](size_t offset) {
        return std::string(reinterpret_cast<const char*>(&c.data[offset]),
                           strnlen(reinterpret_cast<const char*>(&c.data[offset]), at::kTextWidth));
      };
      const auto word = [&](size_t offset, size_t width) {
        uint64_t value = 0;
        for (size_t i = 0; i < width; ++i) value |= uint64_t{c.data[offset + i]} << (8 * i);
        return value;
      };
      out.push_back({text(at::kName), text(at::kDescription),
                     uint32_t(word(at::kSyncId, 4)), uint32_t(word(at::kType, 4)),
                     word(at::kCreationTime, 8)});
    }
    return out;
  }
  uint32_t RunSnapshot(uint32_t type, uint32_t snapshot_id) {
    const uint64_t first = 0, last = sectors_ - 1;
    const uint32_t started =
        node_->Synchronize(type, snapshot_id, &device_->storage(), &device_->m_BlocksBarrier,
                           &first, &last, kRequestSectors, kSector, 0);
    return started != 0 ? started : Ended();
  }
  // The partner starts from the source as it is now.
  void SeedPartner() {
    const std::vector<uint8_t> now = ReadFile(source_);
    std::fstream out(image_, std::ios::binary | std::ios::in | std::ios::out);
    out.write(reinterpret_cast<const char*>(now.data()), std::streamsize(now.size()));
  }
};

TEST_F(SnapshotSynchronizationTest, FastSnapshotCopiesTheChainAndCommitsTheUserSnapshots) {
  ASSERT_NO_FATAL_FAILURE(PrepareSnapshots(4096));
  ASSERT_NO_FATAL_FAILURE(Take(5, kSnapshotTypeSynchronous, "base"));
  SeedPartner();
  ASSERT_NO_FATAL_FAILURE(WriteThrough(0, 8, 0x11));
  ASSERT_NO_FATAL_FAILURE(Take(6, kSnapshotTypeUser, "user six", "kept by a user", 1766100000));
  ASSERT_NO_FATAL_FAILURE(WriteThrough(3000, 300, 0x22));  // three chunks, merged
  ASSERT_NO_FATAL_FAILURE(Take(0, kSnapshotTypeTemporary, "own"));
  ASSERT_NO_FATAL_FAILURE(WriteThrough(4000, 1, 0x33));
  ASSERT_EQ(RunSnapshot(kSyncTypeFastSnapshot, 5), 0u);
  EXPECT_TRUE(ImagesEqual());
  // The user snapshot is committed as it is here; the thread's own one is copied alone.
  EXPECT_EQ(Commits(),
            (std::vector<Committed>{{"user six", "kept by a user", 6, 1, 1766100000}}));
  EXPECT_EQ(SnapshotNames(), (std::vector<std::string>{"base", "user six", "own"}));
  EXPECT_TRUE(node_->GetIsClientWriteRetransmissionAllowed());
  EXPECT_EQ(node_->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZED);
  EXPECT_EQ(node_->GetSyncPercent(), 100u);
  ASSERT_EQ(device_->notifications().size(), 2u);
  EXPECT_EQ(device_->notifications()[0].argument, kSyncTypeFastSnapshot);
  EXPECT_EQ(device_->numbers().back(), HA_NN_PARTNER_NODE_SYNCHRONIZATION_COMPLETE_SUCCESSFULLY);
  // Only what changed since the base travelled.
  uint64_t sent = 0;
  for (const auto& [first, count] : Writes()) sent += count;
  EXPECT_EQ(sent, 128u + 3 * 128 + 128);  // whole chunks: 0, then 2944-3327, then 3968
}

TEST_F(SnapshotSynchronizationTest, FastSnapshotFromTheOnlySnapshotTakesBothTemporaryOnes) {
  ASSERT_NO_FATAL_FAILURE(PrepareSnapshots(2048));
  ASSERT_NO_FATAL_FAILURE(Take(9, kSnapshotTypeSynchronous, "only"));
  SeedPartner();
  ASSERT_NO_FATAL_FAILURE(WriteThrough(512, 16, 0x44));
  ASSERT_EQ(RunSnapshot(kSyncTypeFastSnapshot, 0xFFFFFFFF), 0u);
  EXPECT_TRUE(ImagesEqual());
  EXPECT_TRUE(Commits().empty());  // neither temporary snapshot is committed
  EXPECT_EQ(SnapshotNames(), (std::vector<std::string>{"only"}));
}

TEST_F(SnapshotSynchronizationTest, FastSnapshotFromAnUnknownSnapshotFails) {
  ASSERT_NO_FATAL_FAILURE(PrepareSnapshots(2048));
  ASSERT_NO_FATAL_FAILURE(Take(9, kSnapshotTypeSynchronous, "only"));
  EXPECT_EQ(RunSnapshot(kSyncTypeFastSnapshot, 12), 1168u);
  EXPECT_EQ(node_->GetSyncStatus(), HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  EXPECT_EQ(device_->numbers().back(), HA_NN_PARTNER_NODE_SYNCHRONIZATION_COMPLETE_WITH_ERROR);
  EXPECT_FALSE(node_->GetIsClientWriteRetransmissionAllowed());
  EXPECT_TRUE(Writes().empty());
  EXPECT_EQ(SnapshotNames(), (std::vector<std::string>{"only"}));
}

TEST_F(SnapshotSynchronizationTest, FullSnapshotSeedsThePartnerFromTheSnapshotNotTheDevice) {
  ASSERT_NO_FATAL_FAILURE(PrepareSnapshots(4096));
  device_->set_node(device_->node_number(), 2);  // a replica copies the snapshot it is given
  ASSERT_NO_FATAL_FAILURE(Take(4, kSnapshotTypeUser, "seed", "the seeding point", 1766000000));
  const std::vector<uint8_t> seeded = ReadFile(source_);
  ASSERT_NO_FATAL_FAILURE(WriteThrough(100, 50, 0x55));  // after the snapshot: not sent
  ASSERT_EQ(RunSnapshot(kSyncTypeFullSnapshot, 4), 0u);
  EXPECT_EQ(ReadFile(image_), seeded);
  EXPECT_EQ(Commits(), (std::vector<Committed>{{"seed", "the seeding point", 4, 1, 1766000000}}));
  EXPECT_EQ(node_->GetSyncStatus(), HA_SYNC_STATUS_SYNCHRONIZED);
}

TEST_F(SnapshotSynchronizationTest, FullSnapshotSeedsANewSynchronousSnapshotAboveBothNodesIds) {
  ASSERT_NO_FATAL_FAILURE(PrepareSnapshots(2048));
  ASSERT_NO_FATAL_FAILURE(Take(3, kSnapshotTypeSynchronous, "a"));
  ASSERT_NO_FATAL_FAILURE(Take(7, kSnapshotTypeUser, "b"));
  // The partner lists two: the first one's id counts for nothing, the second's does.
  ScriptedAnswer remote = AnswerWords({0, 2 * 833}, 8 + 2 * 833);
  remote.data[8 + 8] = 50;
  remote.data[8 + 833 + 8] = 9;
  partner_.lun().ScriptControl(COMMAND_HA_GET_SNAPSHOTS_LIST,
                               {AnswerWords({122, 2 * 833}), remote});
  node_->SetPartnerNodeVersion(135);  // a partner that sends the whole record
  // A sync id given to a run that does not continue is not used.
  ASSERT_EQ(RunSnapshot(kSyncTypeFullSnapshot, 3), 0u);
  const std::vector<Committed> commits = Commits();
  ASSERT_EQ(commits.size(), 1u);
  EXPECT_EQ(commits[0].name, "Synchronization complete");
  EXPECT_EQ(commits[0].description,
            "Initial seeding point, automatically created by the synchronization procedure.");
  EXPECT_EQ(commits[0].sync_id, 10u);
  EXPECT_EQ(commits[0].type, kSnapshotTypeUser);
  EXPECT_EQ(node_->GetSyncThreadContext().SnapshotID, 10u);
  EXPECT_EQ(SnapshotNames(), (std::vector<std::string>{"a", "b", "Synchronization complete"}));
  EXPECT_TRUE(ImagesEqual());
}

TEST_F(SnapshotSynchronizationTest, FullSnapshotOfAnUnallocatedSnapshotSendsUnmappedPackages) {
  ASSERT_NO_FATAL_FAILURE(PrepareSnapshots(4096, false));
  device_->set_node(device_->node_number(), 2);
  ASSERT_NO_FATAL_FAILURE(Take(4, kSnapshotTypeUser, "empty"));
  ASSERT_EQ(RunSnapshot(kSyncTypeFullSnapshot, 4), 0u);
  std::vector<std::pair<uint64_t, uint32_t>> packages;
  for (const ArrivedCommand& c : partner_.lun().Arrived()) {
    if (c.cdb[0] != 0x93) continue;  // WRITE SAME(16)
    EXPECT_NE(c.cdb[1] & 0x08, 0);   // UNMAP
    uint64_t first = 0;
    uint32_t count = 0;
    for (int i = 2; i < 10; ++i) first = first << 8 | c.cdb[i];
    for (int i = 10; i < 14; ++i) count = count << 8 | c.cdb[i];
    packages.emplace_back(first, count);
  }
  std::vector<std::pair<uint64_t, uint32_t>> expected;
  for (uint64_t first = 0; first < 4096; first += 512) expected.emplace_back(first, 512);
  EXPECT_EQ(packages, expected);
  EXPECT_TRUE(Writes().empty());
  EXPECT_EQ(Commits().size(), 1u);
}

TEST_F(SnapshotSynchronizationTest, ACancelledFullSnapshotRunHalvesTheNextRequests) {
  ASSERT_NO_FATAL_FAILURE(PrepareSnapshots(16384));
  device_->set_node(device_->node_number(), 2);
  ASSERT_NO_FATAL_FAILURE(Take(4, kSnapshotTypeUser, "seed"));
  partner_.lun().HoldWrites();
  const uint64_t first = 0, last = sectors_ - 1;
  ASSERT_EQ(node_->Synchronize(kSyncTypeFullSnapshot, 4, &device_->storage(),
                               &device_->m_BlocksBarrier, &first, &last, kRequestSectors, kSector,
                               0),
            0u);
  ASSERT_TRUE(Eventually([&] { return partner_.lun().Held() == kSyncQueueLength; }));
  EXPECT_EQ(node_->CancelSynchronization(false), 0u);
  partner_.lun().ReleaseHeld();
  EXPECT_EQ(Ended(), 1223u);
  EXPECT_TRUE(Commits().empty());
  EXPECT_EQ(node_->GetSyncThreadContext().IOBlockSizeInSectors, kRequestSectors / 2);
  EXPECT_EQ(device_->numbers().back(), HA_NN_PARTNER_NODE_SYNCHRONIZATION_CANCELED);
}

}  // namespace
}  // namespace duplane::testing
