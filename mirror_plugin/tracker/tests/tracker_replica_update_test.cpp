// The replica's update moving its storage through real journals, forward to the newest data
// and back to a frozen point, with every applied page exchanged for the data it replaced.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/journal_file.h"
#include "mirror_plugin/tracker/journal_page.h"
#include "mirror_plugin/tracker/tests/tracker_fixture.h"

namespace duplane {
namespace {

using testing::TrackerFixture;

constexpr uint64_t kStart = 1767225600;  // the injectable clock's UTC start

class TrackerReplicaUpdateTest : public TrackerFixture {
 protected:
  void Write(uint64_t lba, uint32_t sectors, uint8_t fill, uint64_t time) {
    const std::vector<uint8_t> data(size_t{sectors} * 512, fill);
    ASSERT_EQ(tracker_.RecordWrite(lba, sectors, data.data(), sectors * 512, time), 0u);
    ASSERT_EQ(tracker_.FlushCurrentPage(false), 0u);
  }
  void Snapshot(uint8_t sync_id, uint64_t time) {
    const uint8_t id[8] = {sync_id, 0, 0, 0, 1, 0, 0, 0};
    ASSERT_EQ(tracker_.CreateSnapshot(id, sizeof id, time, nullptr, nullptr), 0u);
  }
  // The first byte of each of the storage's first eight sectors.
  std::vector<uint8_t> Storage() {
    std::vector<uint8_t> data(8 * 512);
    uint8_t status = 0;
    EXPECT_EQ(storage_->Transfer(0, 8, 512, data.data(), 8 * 512, &status, nullptr, false), 0u);
    std::vector<uint8_t> firsts;
    for (size_t i = 0; i < 8; ++i) firsts.push_back(data[i * 512]);
    return firsts;
  }
  // Runs an update round to its end; none other runs before, or the update step would start
  // none.
  void Update() {
    ASSERT_FALSE(tracker_.round_running()) << "a round that the test did not start runs";
    ASSERT_EQ(tracker_.PostCommand(TrackerCommand::kUpdateStep, 0, nullptr, false), 0u);
    AwaitRoundEnd(tracker_);
  }

  CChangedBlockTracker tracker_;
};

TEST_F(TrackerReplicaUpdateTest, TheStorageMovesForwardToTheNewestDataAndBackToTheFrozenPoint) {
  const std::vector<uint8_t> zero(8 * 512, 0xCC);
  uint8_t status = 0;
  ASSERT_EQ(storage_->Transfer(0, 8, 512, const_cast<uint8_t*>(zero.data()), 8 * 512, &status,
                               nullptr, true),
            0u);
  ASSERT_EQ(tracker_.Initialize(Setup(false)), 0u);
  Write(0, 4, 0xAA, kStart + 10);
  Snapshot(1, kStart + 20);
  Write(2, 4, 0xBB, kStart + 30);
  Snapshot(2, kStart + 40);
  Write(4, 4, 0xDD, kStart + 50);

  Update();
  EXPECT_EQ(Storage(), (std::vector<uint8_t>{0xAA, 0xAA, 0xBB, 0xBB, 0xDD, 0xDD, 0xDD, 0xDD}));
  EXPECT_FALSE(tracker_.IsFrozen());

  ASSERT_EQ(tracker_.Mount(kStart + 20, false), 0u);
  Update();
  EXPECT_EQ(Storage(), (std::vector<uint8_t>{0xAA, 0xAA, 0xAA, 0xAA, 0xCC, 0xCC, 0xCC, 0xCC}));
  EXPECT_TRUE(tracker_.IsFrozen());

  // Every page the storage passed now holds the data its writes replaced.
  ASSERT_EQ(tracker_.Deinitialize(), 0u);
  const std::vector<std::string> journals = JournalPaths();
  ASSERT_EQ(journals.size(), 4u);
  JournalFile second;
  ASSERT_EQ(second.OpenOrCreate(kTrackerId, sizeof kTrackerId, nullptr, 0, Host(journals[2]),
                                false, 0, 0, 0),
            0u);
  JournalPage page;
  ASSERT_EQ(second.ReadPage(0, page), 0u);
  EXPECT_EQ(page.header()->flags & journal::kDataMarkMask, journal::kNewData);
}

TEST_F(TrackerReplicaUpdateTest, APageTornInItsExchangeIsReplacedByItsCopyAtTheNextStart) {
  struct Case {
    const char* what;
    bool storage_written;  // the crash came after the storage write, tearing the page's exchange
  };
  for (const Case c : {Case{"a crash before the storage write", false},
                       Case{"a torn exchange after the storage write", true}}) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    {
      CChangedBlockTracker tracker;
      ASSERT_EQ(tracker.Initialize(Setup(false)), 0u);
      // The start's update round ends before the write, so that no update applies the page
      // before the crash is staged.
      AwaitRoundEnd(tracker);
      const std::vector<uint8_t> data(4 * 512, 0xAA);
      ASSERT_EQ(tracker.RecordWrite(0, 4, data.data(), 4 * 512, kStart + 10), 0u);
      const uint8_t id[8] = {1, 0, 0, 0, 1, 0, 0, 0};
      ASSERT_EQ(tracker.CreateSnapshot(id, sizeof id, kStart + 20, nullptr, nullptr), 0u);
      ASSERT_EQ(tracker.Deinitialize(), 0u);
    }
    const std::vector<std::string> journals = JournalPaths();
    ASSERT_EQ(journals.size(), 3u);
    {
      // What the update had done when the node died: the counterpart in the base journal.
      JournalFile base;
      JournalFile first;
      ASSERT_EQ(base.OpenOrCreate(kTrackerId, sizeof kTrackerId, nullptr, 0, Host(journals[0]),
                                  false, 0, 0, 0),
                0u);
      ASSERT_EQ(first.OpenOrCreate(kTrackerId, sizeof kTrackerId, nullptr, 0, Host(journals[1]),
                                   false, 0, 0, 0),
                0u);
      JournalPage page;
      ASSERT_EQ(first.ReadPage(0, page), 0u);
      JournalPage counterpart;
      ASSERT_EQ(counterpart.Create(0, kTrackerPageSize, journal::kTrackerFlags), 0u);
      ASSERT_EQ(counterpart.BuildCounterpart(page, *storage_, true, 0), 0u);
      ASSERT_EQ(counterpart.Seal(0, 0, true), 0u);
      ASSERT_EQ(base.WritePage(0, counterpart), 0u);
      if (c.storage_written) {
        ASSERT_EQ(page.ApplyToDevice(*storage_, true, 0), 0u);
      }
    }
    if (c.storage_written) {
      // The exchange tore the page: its data no longer matches its checksum.
      std::FILE* file = std::fopen(Host(journals[1]).c_str(), "r+b");
      ASSERT_NE(file, nullptr);
      std::fseek(file, journal::kHeaderAreaSize + journal::DescriptorTableSpace(kTrackerPageSize),
                 SEEK_SET);
      std::fputc(0x55, file);
      std::fclose(file);
    }
    ASSERT_EQ(tracker_.Initialize(Setup(false)), 0u);
    Update();
    EXPECT_EQ(Storage(), (std::vector<uint8_t>{0xAA, 0xAA, 0xAA, 0xAA, 0, 0, 0, 0}));
    ASSERT_EQ(tracker_.Deinitialize(), 0u);
    JournalFile first;
    ASSERT_EQ(first.OpenOrCreate(kTrackerId, sizeof kTrackerId, nullptr, 0, Host(journals[1]),
                                 false, 0, 0, 0),
              0u);
    JournalPage exchanged;
    ASSERT_EQ(first.ReadPage(0, exchanged), 0u);
    EXPECT_TRUE(exchanged.VerifyRecords());
    EXPECT_EQ(exchanged.header()->flags & journal::kDataMarkMask, journal::kOldData);
  }
}

}  // namespace
}  // namespace duplane
