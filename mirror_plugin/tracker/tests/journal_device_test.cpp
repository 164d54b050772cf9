#include "mirror_plugin/tracker/journal_device.h"

#include <gtest/gtest.h>

#include <vector>

#include "mirror_plugin/tracker/journal_page.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "tests/support/temporary_folder.h"

namespace duplane {
namespace {

constexpr uint32_t kSector = 512;
constexpr uint32_t kDevicePage = 1048576;

// A device of 64 sectors in a file of its own.
class FileDevice final : public JournalDevice {
 public:
  explicit FileDevice(const std::string& path) {
    file_.Open(path, os::kAccessReadWrite, os::kShareNone, os::FileDisposition::kCreateAlways);
    for (uint64_t lba = 0; lba < kSectors; ++lba) Fill(lba, 1, static_cast<uint8_t>(0x80 + lba));
  }
  uint32_t GetSize(uint64_t* sectors, uint32_t* sector_size) override {
    *sectors = kSectors;
    *sector_size = kSector;
    return 0;
  }
  uint32_t Transfer(uint64_t first_lba, uint32_t sectors, uint32_t sector_size, void* data,
                    uint32_t length, uint8_t* scsi_status, uint8_t*, bool write) override {
    EXPECT_EQ(length, sectors * sector_size);
    *scsi_status = 0;
    size_t done = 0;
    return write ? file_.WriteAt(first_lba * kSector, data, length)
                 : file_.ReadAt(first_lba * kSector, data, length, &done);
  }
  void Fill(uint64_t lba, uint32_t count, uint8_t value) {
    const std::vector<uint8_t> bytes(count * kSector, value);
    file_.WriteAt(lba * kSector, bytes.data(), bytes.size());
  }
  // The first byte of each of `count` sectors from `lba`.
  std::vector<uint8_t> Marks(uint64_t lba, uint32_t count) {
    std::vector<uint8_t> marks;
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t byte = 0;
      size_t done = 0;
      file_.ReadAt((lba + i) * kSector, &byte, 1, &done);
      marks.push_back(byte);
    }
    return marks;
  }
  static constexpr uint64_t kSectors = 64;

 private:
  os::File file_;
};

class JournalDeviceTest : public ::testing::Test {
 protected:
  void Append(JournalPage& page, uint64_t lba, uint32_t count, uint8_t value, uint64_t time,
              uint8_t mark = journal::kNewData) {
    const std::vector<uint8_t> data(count * kSector, value);
    ASSERT_EQ(page.AppendRecord(lba, count, data.data(), data.size(),
                                journal::kChecksumCrc32 | mark, time, true),
              0u);
  }
  test_support::TemporaryFolder folder_{"duplane-journal-device"};
  FileDevice device_{folder_.Path("device")};
};

TEST_F(JournalDeviceTest, ApplyingWritesTheRecordsInPassOrderUpToTheTimeLimit) {
  JournalPage page;
  ASSERT_EQ(page.Create(0, kDevicePage, journal::kTrackerFlags), 0u);
  Append(page, 0, 2, 0x01, 10);
  Append(page, 1, 2, 0x02, 20);
  Append(page, 8, 1, 0x03, 30, journal::kOldData);  // skipped forward
  ASSERT_EQ(page.ApplyToDevice(device_, true, 0), 0u);
  EXPECT_EQ(device_.Marks(0, 3), (std::vector<uint8_t>{0x01, 0x02, 0x02}));
  EXPECT_EQ(device_.Marks(8, 1), (std::vector<uint8_t>{0x88}));

  // Backward with a limit of 20: the last record (old data) is written, then the pass stops at
  // the record of time 20, which is not after the limit.
  device_.Fill(0, 16, 0);
  EXPECT_EQ(page.ApplyToDevice(device_, false, 20), 6605u);
  EXPECT_EQ(device_.Marks(8, 1), (std::vector<uint8_t>{0x03}));
  EXPECT_EQ(device_.Marks(1, 1), (std::vector<uint8_t>{0x00}));
  // Forward with a limit of 15 writes the first record only.
  EXPECT_EQ(page.ApplyToDevice(device_, true, 15), 6605u);
  EXPECT_EQ(device_.Marks(0, 3), (std::vector<uint8_t>{0x01, 0x01, 0x00}));
}

TEST_F(JournalDeviceTest, TheCounterpartHoldsWhatEachWriteReplaced) {
  JournalPage writes;
  ASSERT_EQ(writes.Create(5, kDevicePage, journal::kTrackerFlags), 0u);
  Append(writes, 0, 4, 0x11, 10);  // sectors 0-3
  Append(writes, 2, 4, 0x22, 20);  // sectors 2-5: 2 and 3 were the first record's
  Append(writes, 10, 2, 0x33, 30);
  JournalPage undo;
  ASSERT_EQ(undo.Create(0, kDevicePage, journal::kTrackerFlags), 0u);
  ASSERT_EQ(undo.BuildCounterpart(writes, device_, true, 0), 0u);
  EXPECT_EQ(undo.header()->flags & journal::kDataMarkMask, journal::kOldData);
  EXPECT_EQ(undo.RecordCount(), 3);
  ASSERT_EQ(undo.Seal(0, 0, false), 0u);  // its record checksums were computed as it was built
  EXPECT_TRUE(undo.VerifyRecords());
  const auto first_bytes = [&](uint32_t index) {
    uint32_t length = 0;
    const uint8_t* data = undo.RecordData(index, &length);
    std::vector<uint8_t> marks;
    for (uint32_t at = 0; data != nullptr && at < length; at += kSector) marks.push_back(data[at]);
    return marks;
  };
  EXPECT_EQ(first_bytes(0), (std::vector<uint8_t>{0x80, 0x81, 0x82, 0x83}));
  EXPECT_EQ(first_bytes(1), (std::vector<uint8_t>{0x11, 0x11, 0x84, 0x85}));
  EXPECT_EQ(first_bytes(2), (std::vector<uint8_t>{0x8A, 0x8B}));

  // Writing the page and then applying its counterpart backward restores the device.
  ASSERT_EQ(writes.ApplyToDevice(device_, true, 0), 0u);
  EXPECT_EQ(device_.Marks(0, 6), (std::vector<uint8_t>{0x11, 0x11, 0x22, 0x22, 0x22, 0x22}));
  ASSERT_EQ(undo.ApplyToDevice(device_, false, 0), 0u);
  EXPECT_EQ(device_.Marks(0, 6), (std::vector<uint8_t>{0x80, 0x81, 0x82, 0x83, 0x84, 0x85}));
  EXPECT_EQ(device_.Marks(10, 2), (std::vector<uint8_t>{0x8A, 0x8B}));
}

TEST_F(JournalDeviceTest, CounterpartRefusals) {
  JournalPage empty;
  ASSERT_EQ(empty.Create(0, kDevicePage, journal::kTrackerFlags), 0u);
  JournalPage target;
  ASSERT_EQ(target.Create(0, kDevicePage, journal::kTrackerFlags), 0u);
  EXPECT_EQ(target.BuildCounterpart(empty, device_, true, 0), 4306u);
  JournalPage larger;
  ASSERT_EQ(larger.Create(0, 2 * kDevicePage, journal::kTrackerFlags), 0u);
  EXPECT_EQ(larger.BuildCounterpart(empty, device_, true, 0), 6609u);
  JournalPage none;
  EXPECT_EQ(none.BuildCounterpart(empty, device_, true, 0), 6642u);
  EXPECT_EQ(none.ApplyToDevice(device_, true, 0), 6642u);
  // A record past the device's end is refused before anything is read or written.
  JournalPage outside;
  ASSERT_EQ(outside.Create(0, kDevicePage, journal::kTrackerFlags), 0u);
  Append(outside, 63, 2, 0x44, 10);
  EXPECT_EQ(outside.ApplyToDevice(device_, true, 0), 6609u);
  EXPECT_EQ(target.BuildCounterpart(outside, device_, true, 0), 6609u);
  EXPECT_EQ(device_.Marks(63, 1), (std::vector<uint8_t>{0x80 + 63}));
  // The first record of a forward pass with a limit already new data beyond it: 6605.
  JournalPage late;
  ASSERT_EQ(late.Create(0, kDevicePage, journal::kTrackerFlags), 0u);
  Append(late, 0, 1, 0x55, 50);
  Append(late, 1, 1, 0x56, 60);
  EXPECT_EQ(target.BuildCounterpart(late, device_, true, 10), 6605u);
  ASSERT_EQ(target.BuildCounterpart(late, device_, true, 55), 0u);
  EXPECT_EQ(target.header()->flags & journal::kDataMarkMask, journal::kMixedData);
}

}  // namespace
}  // namespace duplane
