// The mirrored device's underlying storage against the real image-file device (lib/Vorlanset.so
// in the storage service's plug-in host), bound both ways: through the service's interface
// record and by the plug-in's entry points.
#include <gtest/gtest.h>

#include <cstring>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "build_tree_paths.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/ha_storage_device.h"
#include "mirror_plugin/core/tests/image_device_host.h"
#include "platform/os/error.h"
#include "platform/os/sync.h"
#include "platform/os/windows_path.h"
#include "platform/os/waitable.h"
#include "platform/storage_service/plugin_host/device_host.h"
#include "platform/storage_service/plugin_host/hosted_device.h"
#include "platform/storage_service/plugin_host/plugin_module.h"
#include "platform/storage_service/plugin_host/service_hooks.h"
#include "platform/storage_service/plugin_host/service_log.h"

namespace duplane {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMiB = 1u << 20;

using StorageDeviceTest = testing::ImageDeviceHostTest;

std::vector<uint8_t> Pattern(size_t bytes, uint8_t seed) {
  std::vector<uint8_t> data(bytes);
  std::iota(data.begin(), data.end(), seed);
  return data;
}

// Writes `data` at `sector` and reads it back: the SCSI status of both and the data read.
struct RoundTrip {
  uint8_t write_status = 0xFF;
  uint8_t read_status = 0xFF;
  std::vector<uint8_t> read;
};
RoundTrip WriteAndRead(CLumivaneStorageDevice& storage, uint64_t sector,
                       std::vector<uint8_t> data) {
  RoundTrip trip;
  uint8_t sense[18] = {};
  const auto sectors = static_cast<uint32_t>(data.size() / 512);
  const auto size = static_cast<uint32_t>(data.size());
  EXPECT_EQ(storage.SendReadWriteSscCommand(sector, sectors, 512, data.data(), size,
                                            &trip.write_status, sense, true),
            0u);
  trip.read.assign(data.size(), 0);
  EXPECT_EQ(storage.SendReadWriteSscCommand(sector, sectors, 512, trip.read.data(), size,
                                            &trip.read_status, sense, false),
            0u);
  return trip;
}

TEST_F(StorageDeviceTest, BindsThroughTheServiceRecordAndByEntryPointsAndMovesData) {
  ASSERT_TRUE(Plain("plain1", 8 * kMiB));
  {
    CHAStorageDevice storage;
    EXPECT_EQ(storage.Initialize(nullptr, &storage_service::DeviceHost::Callback, host_.get()),
              87u);
    EXPECT_EQ(storage.Initialize(std::string(300, 'n').c_str(),
                                 &storage_service::DeviceHost::Callback, host_.get()),
              87u);  // longer than its field: refused, not cut
    EXPECT_EQ(storage.Initialize("no-such-device", &storage_service::DeviceHost::Callback,
                                 host_.get()),
              87u);
    ASSERT_EQ(storage.Initialize("plain1", &storage_service::DeviceHost::Callback, host_.get()),
              0u);
    // A second one keeps the interface it has.
    const ssc::StorageDeviceInterface* held = storage.interface();
    EXPECT_EQ(storage.Initialize("plain1", &storage_service::DeviceHost::Callback, host_.get()),
              0u);
    EXPECT_EQ(storage.interface(), held);
    const std::vector<uint8_t> data = Pattern(4096, 7);
    const RoundTrip trip = WriteAndRead(storage, 5, data);
    EXPECT_EQ(trip.write_status, 0);
    EXPECT_EQ(trip.read_status, 0);
    EXPECT_EQ(trip.read, data);
    EXPECT_EQ(storage.Close(0), 0u);
    EXPECT_EQ(storage.interface(), nullptr);
    uint8_t status = 0, sense[18] = {};
    EXPECT_EQ(storage.SendTestUnitReadyCommand(&status, sense), 31u);  // released
  }

  // By entry points, on a device of the plug-in's own: what went through the service before is
  // read back here.
  auto plain = host_->FindDevice("plain1");
  const ssc::StorageDeviceInterface entry = EntryPoints(plain->module());
  ssc::DeviceHandle handle = nullptr;
  const ssc::NameValuePair pairs[] = {{"file", "C:\\images\\plain1.img"}};
  ASSERT_EQ(host_->CloseDevice("plain1", 0), 0u);
  ASSERT_EQ(entry.m_funcSscPort_Create(&handle, "bound1", pairs, 1), 0u);
  CHAStorageDevice storage;
  ssc::StorageDeviceInterface missing = entry;
  missing.m_funcSscPort_GetDeviceInfo = nullptr;
  EXPECT_EQ(storage.Initialize(handle, missing), 87u);
  EXPECT_EQ(storage.Initialize(nullptr, entry), 87u);
  ASSERT_EQ(storage.Initialize(handle, entry), 0u);
  EXPECT_EQ(storage.Initialize(handle, entry), 183u);
  ASSERT_NE(storage.interface(), nullptr);
  EXPECT_EQ(storage.interface()->Size, 0u);
  EXPECT_NE(storage.interface()->m_pInternalSession, nullptr);
  std::vector<uint8_t> read(4096);
  uint8_t status = 0xFF, sense[18] = {};
  EXPECT_EQ(storage.SendReadWriteSscCommand(5, 8, 512, read.data(), 4096, &status, sense, false),
            0u);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read, Pattern(4096, 7));
  std::string name, path;
  EXPECT_EQ(storage.GetDeviceInfo(&name, &path), 0u);
  EXPECT_EQ(name, "bound1");
  EXPECT_EQ(path, "C:\\images\\plain1.img");
  EXPECT_EQ(storage.Location(), "C:\\images\\plain1.img");
  EXPECT_STREQ(storage.GetType(), "Vorlanset");
  std::vector<ActionRecord> actions;
  EXPECT_EQ(storage.GetAvailableActions(&actions), 0u);
  EXPECT_EQ(storage.Close(0), 0u);
  EXPECT_EQ(storage.interface(), nullptr);
  // Closed through SscPort_CloseEx: the file is free for another opener.
  EXPECT_EQ(entry.m_funcSscPort_Create(&handle, "bound2", pairs, 1), 0u);
  EXPECT_EQ(entry.m_funcSscPort_Close(handle), 0u);
}

TEST_F(StorageDeviceTest, ANeedForLongCdbsSwitchesTheDeviceToThemForGood) {
  ASSERT_TRUE(Plain("plain1", 64 * kMiB));
  struct Case {
    const char* what;
    uint64_t sector;
    uint32_t sectors;
    uint8_t asc;  // READ(16) refuses what READ(10) would have cut into a valid read
  };
  const Case cases[] = {
      {"a sector beyond 32 bits", 1ull << 32, 1, 0x21},  // LBA OUT OF RANGE
      {"65536 sectors", 0, 65536, 0x24},                 // more than the device moves at once
  };
  for (const Case& c : cases) {
    CHAStorageDevice storage;
    ASSERT_EQ(storage.Initialize("plain1", &storage_service::DeviceHost::Callback, host_.get()),
              0u);
    std::vector<uint8_t> data(size_t{c.sectors} * 512);
    uint8_t status = 0, sense[18] = {};
    ASSERT_EQ(storage.SendReadWriteSscCommand(0, 1, 512, data.data(), 512, &status, sense, false),
              0u);
    EXPECT_FALSE(storage.uses_long_cdbs()) << c.what;
    ASSERT_EQ(storage.SendReadWriteSscCommand(c.sector, c.sectors, 512, data.data(),
                                              static_cast<uint32_t>(data.size()), &status, sense,
                                              false),
              0u);
    EXPECT_EQ(status, 2) << c.what;
    EXPECT_EQ(sense[2] & 0x0F, 5) << c.what;
    EXPECT_EQ(sense[12], c.asc) << c.what;
    EXPECT_TRUE(storage.uses_long_cdbs()) << c.what;
    EXPECT_FALSE(storage.IsExistIOError()) << c.what;  // ILLEGAL REQUEST is no medium error
    const RoundTrip trip = WriteAndRead(storage, 0, Pattern(512, 3));
    EXPECT_EQ(trip.read, Pattern(512, 3)) << c.what;
    EXPECT_TRUE(storage.uses_long_cdbs()) << c.what;
    EXPECT_EQ(storage.Close(0), 0u);
  }
}

TEST_F(StorageDeviceTest, CapacityAndGrowthAsTheDeviceReportsThem) {
  // 2^32 blocks: READ CAPACITY(10) answers 0xFFFFFFFF and the count comes from (16).
  ASSERT_TRUE(Plain("huge", (1ull << 32) * 512));
  CHAStorageDevice huge;
  ASSERT_EQ(huge.Initialize("huge", &storage_service::DeviceHost::Callback, host_.get()), 0u);
  uint64_t sectors = 0;
  uint32_t sector_size = 0;
  EXPECT_EQ(huge.GetSize(&sectors, &sector_size), 0u);
  EXPECT_EQ(sectors, 1ull << 32);
  EXPECT_EQ(sector_size, 512u);
  uint64_t blocks = 0;
  uint32_t logical = 0, physical = 0, provisioning = 0, zeros = 0;
  EXPECT_EQ(huge.GetSizeEx(&blocks, &logical, &physical, &provisioning, &zeros), 0u);
  EXPECT_EQ(blocks, 1ull << 32);
  EXPECT_EQ(logical, 512u);
  EXPECT_EQ(physical, 4096u);  // exponent 3
  EXPECT_EQ(provisioning, 1u);
  EXPECT_EQ(zeros, 1u);
  EXPECT_EQ(huge.Close(0), 0u);

  CHAStorageDevice closed;
  sectors = 99;
  EXPECT_EQ(closed.GetSize(&sectors, &sector_size), 31u);
  EXPECT_EQ(sectors, 0u);
  EXPECT_EQ(closed.Extend(kMiB), 31u);

  ASSERT_TRUE(Plain("plain1", 4 * kMiB));
  CHAStorageDevice storage;
  ASSERT_EQ(storage.Initialize("plain1", &storage_service::DeviceHost::Callback, host_.get()),
            0u);
  const fs::path file = root_ / "volumes" / "C" / "images" / "plain1.img";
  struct Case {
    uint64_t wanted;
    uint64_t size_after;
  };
  const Case cases[] = {
      {4 * kMiB, 4 * kMiB},          // the size it has: nothing sent
      {2 * kMiB, 4 * kMiB},          // smaller: nothing sent
      {4 * kMiB + kMiB / 2, 4 * kMiB},  // half a MiB missing is sent as 0
      {5 * kMiB + kMiB / 2, 5 * kMiB},  // 1.5 MiB missing is sent as 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(storage.Extend(c.wanted), 0u) << c.wanted;
    EXPECT_EQ(fs::file_size(file), c.size_after) << c.wanted;
  }
  EXPECT_EQ(storage.Close(0), 0u);
}

TEST_F(StorageDeviceTest, FeaturesCacheAndShadowCopyHooksOfTheImageDevice) {
  ASSERT_TRUE(Plain("cached", 4 * kMiB, {{"buffering", "yes"}}));
  ASSERT_TRUE(Plain("direct", 4 * kMiB));
  CHAStorageDevice cached, direct;
  ASSERT_EQ(cached.Initialize("cached", &storage_service::DeviceHost::Callback, host_.get()), 0u);
  ASSERT_EQ(direct.Initialize("direct", &storage_service::DeviceHost::Callback, host_.get()), 0u);

  EXPECT_EQ(cached.UpdateFeaturesInfo(), 0u);
  EXPECT_EQ(cached.GetFeaturesInfo().bIsExtendSupported, 1u);
  EXPECT_EQ(cached.GetFeaturesInfo().bIsSnapshotSupported, 1u);
  EXPECT_FALSE(cached.IsReadOnly());
  // An image made to keep no snapshots says so; the rest of its features stay.
  ASSERT_TRUE(Plain("plain", 4 * kMiB, {{"snapshots", "No"}}));
  CHAStorageDevice plain;
  ASSERT_EQ(plain.Initialize("plain", &storage_service::DeviceHost::Callback, host_.get()), 0u);
  EXPECT_EQ(plain.UpdateFeaturesInfo(), 0u);
  EXPECT_EQ(plain.GetFeaturesInfo().bIsExtendSupported, 1u);
  EXPECT_EQ(plain.GetFeaturesInfo().bIsSnapshotSupported, 0u);
  EXPECT_EQ(plain.Close(0), 0u);

  EXPECT_TRUE(cached.HasCache());
  EXPECT_EQ(os::ThreadError(), 0u);
  EXPECT_EQ(cached.DisableCache(), 0u);
  uint32_t mode = 77;
  EXPECT_EQ(cached.GetCacheSettings(1, &mode, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(mode, 3u);  // write-through
  EXPECT_FALSE(cached.HasCache());
  EXPECT_EQ(os::ThreadError(), 1168u);
  // Written while write-through, read back after the switch back.
  EXPECT_EQ(WriteAndRead(cached, 9, Pattern(1024, 1)).read, Pattern(1024, 1));
  EXPECT_EQ(cached.EnableCache(), 0u);
  EXPECT_TRUE(cached.HasCache());
  EXPECT_EQ(cached.GetCacheSettings(2, &mode, nullptr, nullptr, nullptr), 0u);
  EXPECT_EQ(mode, 0u);  // no second level
  EXPECT_EQ(cached.GetCacheSettings(1, nullptr, nullptr, nullptr, nullptr), 0u);

  // Made without buffering, a storage starts written through and switches all the same (it is
  // its initiators' write cache); a read-only one has no cache to switch.
  EXPECT_FALSE(direct.HasCache());
  EXPECT_EQ(os::ThreadError(), 1168u);
  EXPECT_EQ(direct.EnableCache(), 0u);
  EXPECT_TRUE(direct.HasCache());
  EXPECT_EQ(direct.DisableCache(), 0u);
  EXPECT_FALSE(direct.HasCache());
  ASSERT_TRUE(Plain("read-only", 4 * kMiB, {{"readonly", "yes"}}));
  CHAStorageDevice read_only;
  ASSERT_EQ(read_only.Initialize("read-only", &storage_service::DeviceHost::Callback, host_.get()), 0u);
  EXPECT_FALSE(read_only.HasCache());
  EXPECT_EQ(read_only.EnableCache(), 31u);
  EXPECT_EQ(read_only.DisableCache(), 31u);
  EXPECT_EQ(read_only.Close(0), 0u);

  bool needed = true;
  uint32_t answer = 5;
  EXPECT_EQ(direct.IsVssSnapshotNeeded(&needed, &answer), 0u);
  EXPECT_FALSE(needed);
  EXPECT_EQ(answer, 0u);
  EXPECT_EQ(direct.SendVssInProgressCommand(), 0u);
  EXPECT_EQ(direct.PrepareBeforeSnapshot(true), 0u);
  EXPECT_EQ(direct.PrepareBeforeSnapshot(false), 0u);
  uint8_t status = 0xFF, sense[18] = {};
  EXPECT_EQ(direct.SendSynchronizeCacheCommand(&status, sense), 0u);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(direct.SendTestUnitReadyCommand(&status, sense), 0u);
  EXPECT_EQ(status, 0);
  uint8_t page[64] = {};
  EXPECT_EQ(direct.SendInquiryScsiCommand(0xB2, page, sizeof page, &status, sense), 0u);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(page[1], 0xB2);
  EXPECT_EQ(direct.SendModeSenseScsiCommand(0, 0, 0x3F, nullptr, 4, &status, sense), 87u);
  // The image's snapshots: numbered, taken with the creation awaited, listed and deleted by kind.
  EXPECT_EQ(direct.DeleteSnapshots(2, {}), 21u);
  EXPECT_EQ(direct.InitializeSnapshotsMetaData(), 0u);
  uint32_t internal_id = 0;
  ASSERT_EQ(direct.CreateSnapshot(0, 1, "nightly", "every night", 5, 2, 0, &internal_id,
                                  1766000000, 0, 0, 0, 0),
            0u);
  EXPECT_NE(internal_id, 0u);
  std::vector<SnapshotInformation> list;
  ASSERT_EQ(direct.GetSnapshotsList(&list, true), 0u);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].internal_id, internal_id);
  EXPECT_EQ(list[0].sync_id, 5u);
  EXPECT_EQ(list[0].type, 2u);
  EXPECT_STREQ(list[0].name, "nightly");
  EXPECT_STREQ(list[0].creation_time, "1766000000");
  EXPECT_EQ(std::strlen(list[0].serial_id), 16u);
  EXPECT_EQ(direct.DeleteSnapshots(2, {5}), 0u);
  ASSERT_EQ(direct.GetSnapshotsList(&list, true), 0u);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(direct.DeleteSnapshots(2, {}), 0u);
  ASSERT_EQ(direct.GetSnapshotsList(&list, true), 0u);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(cached.Close(0), 0u);
  EXPECT_EQ(direct.Close(0), 0u);
}

TEST_F(StorageDeviceTest, AsynchronousReadsAndWritesCompleteOnThePluginsThreads) {
  ASSERT_TRUE(Plain("plain1", 4 * kMiB, {{"asyncmode", "yes"}}));
  CHAStorageDevice storage;
  ASSERT_EQ(storage.Initialize("plain1", &storage_service::DeviceHost::Callback, host_.get()),
            0u);
  os::Event done(os::EventReset::kAuto, false);
  auto complete = [](void* event) { static_cast<os::Event*>(event)->Set(); };
  std::vector<uint8_t> data = Pattern(8192, 9);
  StorageReadWriteRequest write;
  BuildStorageReadWriteRequest(&write, true, 100, 16, data.data(), 8192, complete, &done);
  ASSERT_EQ(storage.SendAsyncReadWriteSscCommand(&write), 0u);
  ASSERT_EQ(os::WaitForOne(done, os::kInfinite), os::kWaitObject0);
  EXPECT_EQ(write.record.m_ScsiStatus, 0);
  EXPECT_EQ(write.owner, &storage);

  std::vector<uint8_t> read(8192);
  struct Outcome {
    os::Event done{os::EventReset::kAuto, false};
    uint32_t result = 99;
    uint32_t transferred = 0;
  } outcome;
  auto finished = [](uint32_t result, uint32_t transferred, void* context) {
    auto* o = static_cast<Outcome*>(context);
    o->result = result;
    o->transferred = transferred;
    o->done.Set();
  };
  ASSERT_EQ(storage.Read(finished, &outcome, 100, 16, read.data(), 8192), 0u);
  ASSERT_EQ(os::WaitForOne(outcome.done, os::kInfinite), os::kWaitObject0);
  EXPECT_EQ(outcome.result, 0u);
  EXPECT_EQ(outcome.transferred, 8192u);
  EXPECT_EQ(read, data);
  EXPECT_FALSE(storage.IsExistTaskTimeout(0));  // nothing in flight any more
  EXPECT_EQ(storage.Close(0), 0u);
}


// A storage write that waits on the image's flush: where and when its completion ran, which may
// be held until released (unless it runs on the thread that dispatched it, which would not
// return then).
struct FlushedWrite {
  static constexpr uint32_t kWaitMs = 60000;

  FlushedWrite(uint64_t sector, uint8_t seed, os::Event* hold = nullptr)
      : sector(sector), data(Pattern(4096, seed)), hold(hold) {
    BuildStorageReadWriteRequest(&request, true, sector, 8, data.data(), 4096, &End, this);
  }
  static void End(void* context) {
    auto* self = static_cast<FlushedWrite*>(context);
    self->ended_on = std::this_thread::get_id();
    self->ending.Set();
    if (self->hold != nullptr && self->ended_on != self->dispatcher) {
      os::WaitForOne(*self->hold, kWaitMs);
    }
    self->ended.Set();
  }
  uint32_t Send(CLumivaneStorageDevice& storage) {
    dispatcher = std::this_thread::get_id();
    return storage.SendAsyncReadWriteSscCommand(&request);
  }

  const uint64_t sector;
  StorageReadWriteRequest request;
  std::vector<uint8_t> data;
  os::Event* hold;
  std::thread::id dispatcher;
  std::thread::id ended_on;
  os::Event ending{os::EventReset::kManual, false};
  os::Event ended{os::EventReset::kManual, false};
};

// The mirror's storage is an image device without workers of its own. Written through (WCE 0),
// its write is copied on the thread that hands it over, which goes on at once; the image's
// shared flush, run by the module's workers, ends it there. A write whose end is held there
// holds no other write's flush and end.
TEST_F(StorageDeviceTest, AWrittenThroughWriteEndsOnTheFlushesThreadAndAHeldEndHoldsNoOther) {
  ASSERT_TRUE(Plain("plain1", 4 * kMiB));  // neither buffering nor asyncmode: WCE 0
  CHAStorageDevice storage;
  ASSERT_EQ(storage.Initialize("plain1", &storage_service::DeviceHost::Callback, host_.get()),
            0u);
  os::Event release(os::EventReset::kManual, false);
  FlushedWrite held(0, 1, &release);
  ASSERT_EQ(held.Send(storage), 0u);
  ASSERT_EQ(os::WaitForOne(held.ending, FlushedWrite::kWaitMs), os::kWaitObject0);
  EXPECT_NE(held.ended_on, held.dispatcher) << "the write was flushed on the thread that sent it";

  FlushedWrite other(64, 2);
  ASSERT_EQ(other.Send(storage), 0u);
  EXPECT_EQ(os::WaitForOne(other.ended, FlushedWrite::kWaitMs), os::kWaitObject0)
      << "the flush of a later write waited for a held end";
  EXPECT_NE(other.ended_on, other.dispatcher);
  EXPECT_EQ(other.request.record.m_ScsiStatus, 0);
  release.Set();
  ASSERT_EQ(os::WaitForOne(held.ended, FlushedWrite::kWaitMs), os::kWaitObject0);
  EXPECT_EQ(held.request.record.m_ScsiStatus, 0);
  for (FlushedWrite* write : {&held, &other}) {
    std::vector<uint8_t> read(4096);
    uint8_t status = 0xFF, sense[18] = {};
    EXPECT_EQ(storage.SendReadWriteSscCommand(write->sector, 8, 512, read.data(), 4096, &status, sense,
                                              false),
              0u);
    EXPECT_EQ(read, write->data);
  }
  EXPECT_EQ(storage.Close(0), 0u);
}

}  // namespace
}  // namespace duplane
