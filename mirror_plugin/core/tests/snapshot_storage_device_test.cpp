// A device over one snapshot of the real image-file device: it reads the snapshot's contents
// while the live image changes, refuses writes as write-protected, and cannot be made over a
// snapshot the image does not have; and the mount of a snapshot, which the image-file device
// hands to the service to serve.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mirror_plugin/core/snapshot_storage_device.h"
#include "mirror_plugin/core/tests/snapshot_image_device.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane::testing {
namespace {

constexpr uint32_t kSector = 512;

class SnapshotStorageDeviceTest : public SnapshotImageDeviceTest {
 protected:
  // `sectors` sectors at `first` of `storage` written with `fill`, or read: the SCSI status.
  static uint8_t Transfer(CLumivaneStorageDevice& storage, bool write, uint64_t first,
                          uint32_t sectors, std::vector<uint8_t>* data, uint8_t* sense) {
    uint8_t status = 0xFF;
    EXPECT_EQ(storage.SendReadWriteSscCommand(first, sectors, kSector, data->data(),
                                              static_cast<uint32_t>(data->size()), &status, sense,
                                              write),
              0u);
    return status;
  }
  void Write(uint64_t first, uint32_t sectors, uint8_t fill) {
    std::vector<uint8_t> data(sectors * kSector, fill);
    uint8_t sense[18] = {};
    ASSERT_EQ(Transfer(device_->storage(), true, first, sectors, &data, sense), ssc::kScsiGood);
  }
  static std::vector<uint8_t> Read(CLumivaneStorageDevice& storage, uint64_t first,
                                   uint32_t sectors) {
    std::vector<uint8_t> data(sectors * kSector, 0xEE);
    uint8_t sense[18] = {};
    EXPECT_EQ(Transfer(storage, false, first, sectors, &data, sense), ssc::kScsiGood);
    return data;
  }
};

TEST_F(SnapshotStorageDeviceTest, ReadsTheSnapshotWhileTheImageChangesAndRefusesWrites) {
  Write(0, 256, 0xA1);  // two chunks of 64 KiB
  ASSERT_NO_FATAL_FAILURE(Take(1, kSnapshotTypeUser));
  Write(100, 8, 0xB2);   // inside the first chunk
  Write(300, 16, 0xC3);  // a chunk never written before the snapshot
  const SnapshotInformation taken = Snapshots().back();
  std::unique_ptr<CSnapshotStorageDevice> snapshot(
      device_->storage().CreateSnapshotStorageDevice(taken.internal_id));
  ASSERT_NE(snapshot, nullptr) << os::ThreadError();

  std::vector<uint8_t> before(256 * kSector, 0xA1);
  before.resize(512 * kSector, 0);
  EXPECT_EQ(Read(*snapshot, 0, 512), before);
  // A change after the device was made shows in the image alone.
  Write(0, 1, 0xD4);
  EXPECT_EQ(Read(*snapshot, 0, 1), std::vector<uint8_t>(kSector, 0xA1));
  EXPECT_EQ(Read(device_->storage(), 0, 1), std::vector<uint8_t>(kSector, 0xD4));
  EXPECT_EQ(Read(device_->storage(), 100, 1), std::vector<uint8_t>(kSector, 0xB2));

  std::vector<uint8_t> data(kSector, 0x55);
  uint8_t sense[18] = {};
  ASSERT_EQ(Transfer(*snapshot, true, 10, 1, &data, sense), ssc::kScsiCheckCondition);
  EXPECT_EQ(sense[2] & 0x0F, 0x07);  // DATA PROTECT
  EXPECT_EQ(sense[12], 0x27);        // WRITE PROTECTED
  EXPECT_EQ(Read(*snapshot, 10, 1), std::vector<uint8_t>(kSector, 0xA1));
  EXPECT_EQ(Read(device_->storage(), 10, 1), std::vector<uint8_t>(kSector, 0xA1));
}

TEST_F(SnapshotStorageDeviceTest, NoDeviceOverASnapshotTheImageDoesNotHave) {
  ASSERT_NO_FATAL_FAILURE(Take(1, kSnapshotTypeUser));
  const uint32_t unknown = Snapshots().back().internal_id + 7;
  EXPECT_EQ(device_->storage().CreateSnapshotStorageDevice(unknown), nullptr);
  EXPECT_NE(os::ThreadError(), 0u);
  // The snapshots stay readable through a device of their own.
  std::unique_ptr<CSnapshotStorageDevice> snapshot(
      device_->storage().CreateSnapshotStorageDevice(Snapshots().back().internal_id));
  EXPECT_NE(snapshot, nullptr);
}

TEST_F(SnapshotStorageDeviceTest, AMountAsksTheServiceToServeTheSnapshotOfTheImage) {
  ASSERT_NO_FATAL_FAILURE(Take(1, kSnapshotTypeUser));
  const uint32_t internal_id = Snapshots().back().internal_id;
  EXPECT_EQ(device_->storage().MountSnapshot(internal_id + 5, "iqn.2026-12.local.lumivane:m"),
            1627u);
  EXPECT_TRUE(hooks_.exposures().empty());
  ASSERT_EQ(device_->storage().MountSnapshot(internal_id, "iqn.2026-12.local.lumivane:m"), 0u);
  EXPECT_EQ(hooks_.exposures(),
            (std::vector<RecordingHooks::Exposure>{
                {"Vorlanset", "disk", "C:\\images\\disk.img", internal_id,
                 "iqn.2026-12.local.lumivane:m"}}));
}

}  // namespace
}  // namespace duplane::testing
