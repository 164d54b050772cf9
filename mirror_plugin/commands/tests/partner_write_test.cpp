// Partner data writes that reach the storage: a mirrored device over the real image-file device
// in the storage service's plug-in host, bound through the service's interface record.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "build_tree_paths.h"
#include "mirror_plugin/filters/unmap_list.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/internal_scsi_command.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/tasks/ssc_request_task.h"
#include "mirror_plugin/testing/partner_nodes.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/plugin_api/session_info.h"
#include "platform/storage_service/plugin_host/device_host.h"
#include "platform/storage_service/plugin_host/hosted_device.h"
#include "platform/storage_service/plugin_host/service_hooks.h"
#include "platform/storage_service/plugin_host/service_log.h"
#include "tests/support/eventually.h"

namespace duplane {
namespace {

namespace fs = std::filesystem;

constexpr char kPartnerIqn[] = "iqn.2026-12.local.lumivane:node-b";

class ReplicaDevice final : public CHADevice {
 public:
  explicit ReplicaDevice(uint32_t type) {
    set_node(1, type);
    partner_lock.enter_writer();
    m_PartnerNodes.push_back(testing::PartnerNodeFor(this, 1, 1, kPartnerIqn));
    partner_lock.leave_writer();
  }
  // A further synchronous partner `name` of priority `id`, and this node's own priority.
  void AddPartner(uint32_t id, const char* name) {
    partner_lock.enter_writer();
    m_PartnerNodes.push_back(testing::PartnerNodeFor(this, id, 1, name));
    partner_lock.leave_writer();
  }
  void SetPriority(uint32_t priority) { set_priority(priority); }
  void SetOwnSyncStatus(uint32_t status) { set_sync_status(status); }
  void CountInStep(const char* name) { PartnerNamed(name)->SetSyncStatus(HA_SYNC_STATUS_SYNCHRONIZED); }
  // The partner `name`'s marked blocks here.
  uint64_t MarkedFor(const char* name) {
    uint64_t marked = 0;
    PartnerNamed(name)->SyncBitMap().GetChangedRegionsCount(&marked);
    return marked;
  }
  bool polling = false;
  bool IsSyncProgressPollingActive() override { return polling; }
  // Binds the service device as the storage, without a header: the node keeps the type it was
  // made with (a header would make a replica on this storage refuse to open), and serves the
  // storage's size.
  uint32_t BindStorage(ssc::StorageDeviceInterface* storage) {
    uint32_t bound = m_StorageDevice.InitializeByInterface(storage);
    if (bound == 0) bound = m_StorageDevice.UpdateFeaturesInfo();
    uint64_t sectors = 0;
    uint32_t sector = 0;
    if (bound == 0) bound = m_StorageDevice.GetSize(&sectors, &sector);
    if (bound == 0) ServeBlocks(sectors);
    return bound;
  }
  // The device's size as a resize leaves it.
  void ServeBlocks(uint64_t blocks) { set_capacity(blocks, DiskGeometry{512, 512, 0, 0, 0}); }
};

class PartnerWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/duplane-partner-write-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    root_ = folder;
    fs::create_directories(root_ / "volumes" / "C");
    ASSERT_EQ(os::VolumeTable::Map('C', (root_ / "volumes" / "C").string()), os::kErrorSuccess);
    log_ = std::make_unique<storage_service::ServiceLog>(1, 0xFFFFFFFFu);
    ASSERT_EQ(log_->OpenFile((root_ / "service.log").string()), os::kErrorSuccess);
    host_ = std::make_unique<storage_service::DeviceHost>(*log_, hooks_);
    std::string error;
    ASSERT_TRUE(host_->LoadPlugin(std::string(LUMIVANE_BINARY_DIR) + "/lib/Vorlanset.so", {},
                                  &error))
        << error;
    ASSERT_EQ(CHADevice::initialize_module(log_.get(), &storage_service::DeviceHost::Callback,
                                           host_.get(), HA_TRANSPORT_INTERNAL, 0, 0),
              0u);
    image_ = root_ / "volumes" / "C" / "disk.img";
    std::ofstream(image_).put('\0');
    fs::resize_file(image_, 1 << 20);
    ASSERT_TRUE(host_->CreateDevice("Vorlanset", "disk", {{"file", "C:\\disk.img"}}, &error))
        << error;
  }
  void TearDown() override {
    host_->Shutdown();
    host_.reset();
    CHADevice::DeinitializeModule();
    os::VolumeTable::Unmap('C');
    log_.reset();
    fs::remove_all(root_);
  }

  // Binds `device` to the image device named `name`.
  void Open(ReplicaDevice& device, const char* name = "disk") {
    ssc::StorageDeviceInterface* storage = nullptr;
    ASSERT_EQ(CHADevice::get_storage_device_interface_by_name(name, &storage), 0u);
    ASSERT_EQ(device.BindStorage(storage), 0u);
  }
  // How often the image device `name` has put its image on stable storage.
  uint64_t Flushes(const char* name) {
    ssc::Pairs answer;
    const auto device = host_->FindDevice(name);
    EXPECT_EQ(host_->ControlRequest("Vorlanset", device.get(), {{"StorageGetCacheSettings", ""}},
                                    &answer),
              ssc::kStatusSuccess);
    for (const auto& [key, value] : answer) {
      if (key == "StorageFlushes") return std::stoull(value);
    }
    ADD_FAILURE() << "no StorageFlushes";
    return 0;
  }
  // A partner data write of `type` of `blocks` at `lba` filled with `fill` (with a write-order
  // `stamp` unless 0, and FUA when `fua`), sent by the partner and run to its end: the SCSI
  // status it completed with.
  uint8_t Send(CHADevice& device, uint64_t lba, uint8_t type, uint8_t fill, uint32_t blocks = 1,
               uint32_t stamp = 0, bool fua = false, uint8_t origin = 0) {
    uint8_t cdb[16];
    EncodePartnerWriteCdb({lba, blocks, type, stamp, fua, origin}, cdb);
    return Run(device, {cdb, cdb + 16}, std::vector<uint8_t>(size_t{blocks} * 512, fill));
  }
  // A command of the partner's session with `data` out, run to its end: its SCSI status.
  uint8_t Run(CHADevice& device, const std::vector<uint8_t>& cdb, std::vector<uint8_t> data) {
    ssc::SessionInfoList session{};
    const std::string name = kPartnerIqn;
    session.TotalLength = sizeof session;
    session.Session.EntrySize = sizeof session.Session;
    session.Session.EntryKind = ssc::kSessionEntry;
    session.Session.InitiatorName = name.c_str();
    uint8_t sense[18] = {};
    ssc::BufferDescriptor buffer{uint32_t(data.size()), 0, data.data()};
    ssc::LUMIVANE_SCSI_COMMAND command{};
    command.m_Length = ssc::kScsiCommandLength;
    command.CdbLength = uint8_t(cdb.size());
    std::copy(cdb.begin(), cdb.end(), command.m_Cdb);
    command.m_DirectionFlags = data.empty() ? 0 : ssc::kDataOut;
    command.m_DataTransferLength = uint32_t(data.size());
    command.m_DataBuffers = {data.empty() ? 0u : 1u, 0, &buffer};
    command.m_SenseInfoBuffer = sense;
    command.m_SenseInfoBufferLength = sizeof sense;
    command.m_SessionInfo = &session;
    os::Event done(os::EventReset::kManual, false);
    CTaskPool pool;
    CSscRequestTask task;
    task.Initialize(&device, &command, kSscRequestFromPartner, &pool,
                    [](void* event) { static_cast<os::Event*>(event)->Set(); }, &done);
    if (task.ExecuteTask() == 997) {
      EXPECT_EQ(os::WaitForOne(done, os::kInfinite), os::kWaitObject0);
      // Back in its pool once complete: on the thread that ended it (written through, the
      // image's flush or the device's own), right after the completion routine.
      EXPECT_TRUE(test_support::Eventually([&] { return pool.PopTask() == &task; }));
    } else {
      task.CompleteTask();
    }
    EXPECT_EQ(device.m_BlocksBarrier.size(), 0u);
    return command.m_ScsiStatus;
  }
  uint8_t ImageByte(uint64_t offset, const fs::path& image = {}) {
    std::ifstream in(image.empty() ? image_ : image, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<uint8_t>(in.get());
  }

  fs::path root_;
  fs::path image_;
  storage_service::ServiceHooks hooks_;
  std::unique_ptr<storage_service::ServiceLog> log_;
  std::unique_ptr<storage_service::DeviceHost> host_;
};

TEST_F(PartnerWrites, WriteTypesOnEachKindOfNode) {
  ReplicaDevice mirror(SYNCH_MIRROR);
  Open(mirror);
  for (uint8_t type : {0, 1, 3, 4}) {
    EXPECT_EQ(Send(mirror, 10 + type, type, 0x40 + type), ssc::kScsiGood) << int(type);
    EXPECT_EQ(ImageByte((10 + type) * 512), 0x40 + type) << int(type);
  }
  EXPECT_EQ(Send(mirror, 20, 2, 0x77), ssc::kScsiCheckCondition);  // no synchronisation runs
  EXPECT_EQ(ImageByte(20 * 512), 0);
  mirror.polling = true;
  EXPECT_EQ(Send(mirror, 20, 2, 0x77), ssc::kScsiGood);
  EXPECT_EQ(ImageByte(20 * 512), 0x77);
  // Beyond the storage's end: the storage's own refusal comes back.
  EXPECT_EQ(Send(mirror, 4096, 3, 0x11), ssc::kScsiCheckCondition);
  // Storage with room past a device that a resize has not grown yet: a partner's write lands
  // there, a synchronisation's copy is refused (it would bring the node in step at the old size).
  mirror.ServeBlocks(1024);
  EXPECT_EQ(Send(mirror, 1500, 3, 0x12), ssc::kScsiGood);
  EXPECT_EQ(ImageByte(1500 * 512), 0x12);
  EXPECT_EQ(Send(mirror, 1501, 2, 0x13), ssc::kScsiCheckCondition);
  EXPECT_EQ(ImageByte(1501 * 512), 0);
  EXPECT_EQ(Send(mirror, 1023, 2, 0x14, 2), ssc::kScsiCheckCondition) << "across the end";
  EXPECT_EQ(ImageByte(1023 * 512), 0);
  EXPECT_EQ(Send(mirror, 1022, 2, 0x15, 2), ssc::kScsiGood) << "up to the end";
  EXPECT_EQ(ImageByte(1023 * 512), 0x15);
  EXPECT_EQ(mirror.CloseDevice(nullptr, 0), 0u);

  ReplicaDevice replica(2);
  Open(replica);
  EXPECT_EQ(Send(replica, 30, 1, 0x66), ssc::kScsiGood);  // ignored, never written
  EXPECT_EQ(ImageByte(30 * 512), 0);
  EXPECT_EQ(Send(replica, 31, 3, 0x67), ssc::kScsiGood);
  EXPECT_EQ(ImageByte(31 * 512), 0x67);
  EXPECT_EQ(replica.CloseDevice(nullptr, 0), 0u);
}

// The journal of a replicator: the writes recorded, as "first block, blocks, first byte".
struct RecordingTracker final : CChangedBlockTracker {
  std::vector<std::string> records;
  uint32_t RecordWrite(uint64_t lba, uint32_t sectors, const void* data, uint32_t,
                       uint64_t, bool) override {
    records.push_back(std::to_string(lba) + "," + std::to_string(sectors) + "," +
                      std::to_string(*static_cast<const uint8_t*>(data)));
    return 0;
  }
};

TEST_F(PartnerWrites, AStampedWriteJournalsOnlyWhatALaterWriteLeftIt) {
  // The journal is kept over a storage without snapshots of its own.
  const fs::path plain = root_ / "volumes" / "C" / "plain.img";
  std::ofstream(plain).put('\0');
  fs::resize_file(plain, 1 << 20);
  std::string error;
  ASSERT_TRUE(host_->CreateDevice("Vorlanset", "plain",
                                  {{"file", "C:\\plain.img"}, {"snapshots", "no"}}, &error))
      << error;
  ReplicaDevice mirror(SYNCH_MIRROR);
  Open(mirror, "plain");
  RecordingTracker journal;
  mirror.change_tracker = &journal;
  mirror.tracker_state = 1;
  // A later write of block 11, written here already: the earlier one arriving now leaves it.
  int later = 0;
  mirror.m_WriteOrder.Enter(&later, {500, WriteOrder::OriginOf("iqn.2026-12.local:node-c")}, 11, 1);
  mirror.m_WriteOrder.Finish(&later);
  EXPECT_EQ(Send(mirror, 10, kPartnerWriteSynchronized, 0x5A, 3, 400), ssc::kScsiGood);
  EXPECT_EQ(ImageByte(10 * 512, plain), 0x5A);
  EXPECT_EQ(ImageByte(11 * 512, plain), 0);
  EXPECT_EQ(ImageByte(12 * 512, plain), 0x5A);
  // Journaled whole, the replica would take the earlier write's block 11 after the later one's.
  EXPECT_EQ(journal.records, (std::vector<std::string>{"10,1,90", "12,1,90"}));
  // One that nothing later overlaps is journaled as it came.
  EXPECT_EQ(Send(mirror, 20, kPartnerWriteSynchronized, 0x5B, 2, 600), ssc::kScsiGood);
  EXPECT_EQ(journal.records, (std::vector<std::string>{"10,1,90", "12,1,90", "20,2,91"}));
  mirror.change_tracker = nullptr;
  mirror.tracker_state = 0;
  EXPECT_EQ(mirror.CloseDevice(nullptr, 0), 0u);
}

// Two writes of one block stamped with the same clock on two nodes, B's own and C's, which B
// passes on (it synchronises this node, which then gets C's writes through B alone). Every
// other node breaks such a tie by the nodes' identities, and so does this one, whichever of the
// two arrives first: the block holds the write of the later identity. (Both taken as B's, the
// one that arrived last was written whole, and this node kept the other write than the rest.)
TEST_F(PartnerWrites, APassedOnWriteIsOrderedAsTheWriteOfTheNodeItEnteredBy) {
  constexpr char kNodeC[] = "iqn.2026-12.local.lumivane:node-c";
  constexpr uint32_t kClock = 0x5000;
  ReplicaDevice mirror(SYNCH_MIRROR);
  mirror.SetPriority(3);
  mirror.AddPartner(2, kNodeC);
  Open(mirror);
  const bool b_is_later = WriteOrder::Later({kClock, WriteOrder::OriginOf(kPartnerIqn)},
                                            {kClock, WriteOrder::OriginOf(kNodeC)});
  const uint8_t kB = 0xB0, kC = 0xC0;
  uint64_t block = 40;
  for (const bool later_first : {true, false}) {
    SCOPED_TRACE(later_first ? "the later one first" : "the earlier one first");
    const auto b_own = [&] {
      EXPECT_EQ(Send(mirror, block, kPartnerWriteRetransmitted, kB, 1, kClock), ssc::kScsiGood);
    };
    const auto c_passed_on = [&] {
      EXPECT_EQ(Send(mirror, block, kPartnerWriteRetransmitted, kC, 1, kClock, false,
                     PassedOnOrigin(2)),
                ssc::kScsiGood);
    };
    if (later_first == b_is_later) {
      b_own();
      c_passed_on();
    } else {
      c_passed_on();
      b_own();
    }
    EXPECT_EQ(ImageByte(block * 512), b_is_later ? kB : kC);
    ++block;
  }
  // An origin that names none of this node's partners (nor this node) is taken as the sender's
  // own: the write is written, as one of the sender's under that stamp.
  EXPECT_EQ(Send(mirror, block, kPartnerWriteRetransmitted, kB, 1, kClock + 1), ssc::kScsiGood);
  EXPECT_EQ(Send(mirror, block, kPartnerWriteRetransmitted, kC, 1, kClock + 1, false,
                 PassedOnOrigin(9)),
            ssc::kScsiGood);
  EXPECT_EQ(ImageByte(block * 512), kC);
  EXPECT_EQ(mirror.CloseDevice(nullptr, 0), 0u);
}

// A partner's writes on a node whose storage caches them (WCE on): a partner write with FUA and
// a SYNCHRONIZE CACHE of the partner's session reach fdatasync on this node's image, a plain one
// stays in the page cache; a MODE SELECT of the partner's session switches this node's cache.
TEST_F(PartnerWrites, FuaAndSynchronizeCacheOfAPartnerReachStableStorageAndPlainWritesDoNot) {
  std::string error;
  const fs::path cached = root_ / "volumes" / "C" / "cached.img";
  std::ofstream(cached).put('\0');
  fs::resize_file(cached, 1 << 20);
  ASSERT_TRUE(host_->CreateDevice("Vorlanset", "cached",
                                  {{"file", "C:\\cached.img"}, {"buffering", "yes"}}, &error))
      << error;
  ReplicaDevice mirror(SYNCH_MIRROR);
  Open(mirror, "cached");
  std::vector<uint8_t> wce_off(24, 0);
  wce_off[4] = 0x08;
  wce_off[5] = 0x12;
  ASSERT_EQ(Run(mirror, {0x15, 0x10, 0, 0, 24, 0}, wce_off), ssc::kScsiGood);
  uint64_t before = Flushes("cached");
  EXPECT_EQ(Send(mirror, 1, kPartnerWriteSynchronized, 0x11), ssc::kScsiGood);
  EXPECT_EQ(Flushes("cached") - before, 1u) << "written through with WCE off";
  std::vector<uint8_t> wce_on = wce_off;
  wce_on[6] = 0x04;
  ASSERT_EQ(Run(mirror, {0x15, 0x10, 0, 0, 24, 0}, wce_on), ssc::kScsiGood);
  struct Row {
    const char* what;
    std::vector<uint8_t> cdb;
    bool data;
    uint64_t flushes;
  } rows[] = {
      {"a plain partner write", {}, true, 0},
      {"a partner write with FUA", {}, true, 1},
      {"SYNCHRONIZE CACHE(10)", {0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, 1},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    before = Flushes("cached");
    const uint8_t status = rows[i].cdb.empty()
                               ? Send(mirror, 2 + i, kPartnerWriteSynchronized, 0x20, 1, 0, i == 1)
                               : Run(mirror, rows[i].cdb, {});
    EXPECT_EQ(status, ssc::kScsiGood) << rows[i].what;
    EXPECT_EQ(Flushes("cached") - before, rows[i].flushes) << rows[i].what;
  }
  EXPECT_EQ(ImageByte(3 * 512, cached), 0x20);
  EXPECT_EQ(mirror.CloseDevice(nullptr, 0), 0u);
}

// A client write or UNMAP the synchroniser passes to the node it synchronises may have missed
// the other partners (the synchroniser cut off from them, then out and its run cancelled): the
// node marks it for each of them, so that the next one it asks to synchronise it gets the mark
// handed over and copies the blocks back. Outside a run a passed-on one leaves no mark.
TEST_F(PartnerWrites, WhatTheSynchroniserPassesOnIsMarkedForTheOtherPartners) {
  constexpr char kOther[] = "iqn.2026-12.local.lumivane:node-c";
  ReplicaDevice mirror(SYNCH_MIRROR);
  mirror.AddPartner(3, kOther);
  Open(mirror);
  // As a node being synchronised sees the two.
  mirror.CountInStep(kPartnerIqn);
  mirror.CountInStep(kOther);
  // A stamped UNMAP of `lba` forwarded by the partner.
  const auto unmap = [&mirror](uint64_t lba) {
    CInternalScsiCommand command;
    const WriteOrder::Range range{lba, 1};
    const uint32_t bytes = UnmapListBytes(1);
    EXPECT_TRUE(command.AttachDataBuffer(bytes));
    ssc::LUMIVANE_SCSI_COMMAND& record = command.record();
    record.m_Function = ssc::kFunctionExecute;
    record.CdbLength = 10;
    record.m_Cdb[0] = 0x42;
    record.m_Cdb[7] = 0;
    record.m_Cdb[8] = static_cast<uint8_t>(bytes);
    record.m_DirectionFlags = ssc::kDataOut;
    record.m_DataTransferLength = bytes;
    PutUnmapList(static_cast<uint8_t*>(command.buffer().used()), &range, 1);
    EXPECT_TRUE(mirror.ForwardInWriteOrder(kPartnerIqn, UnmapParameter(7, 0), &command));
    return record.m_ScsiStatus;
  };
  struct Row {
    const char* what;
    uint32_t own_status;
    bool write;
    uint64_t lba;
    uint64_t marked_for_other;  // so far
  } rows[] = {
      {"a write in step", HA_SYNC_STATUS_SYNCHRONIZED, true, 40, 0},
      {"an UNMAP in step", HA_SYNC_STATUS_SYNCHRONIZED, false, 600, 0},
      {"a write being synchronised", HA_SYNC_STATUS_SYNCHRONIZING, true, 1200, 1},
      {"an UNMAP being synchronised", HA_SYNC_STATUS_SYNCHRONIZING, false, 1800, 2},
  };
  for (const Row& row : rows) {
    mirror.SetOwnSyncStatus(row.own_status);
    const uint8_t status =
        row.write ? Send(mirror, row.lba, kPartnerWriteRetransmitted, 0x5A) : unmap(row.lba);
    EXPECT_EQ(status, ssc::kScsiGood) << row.what;
    EXPECT_EQ(mirror.MarkedFor(kOther), row.marked_for_other) << row.what;
    EXPECT_EQ(mirror.MarkedFor(kPartnerIqn), 0u) << row.what << ": the synchroniser holds it";
  }
  mirror.SetOwnSyncStatus(HA_SYNC_STATUS_NOT_SYNCHRONIZED);
  EXPECT_EQ(mirror.CloseDevice(nullptr, 0), 0u);
}

}  // namespace
}  // namespace duplane
