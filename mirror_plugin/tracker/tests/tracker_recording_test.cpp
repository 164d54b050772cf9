// The tracker's recording of writes into pages and their way into the journal: full pages,
// aged pages on the timer (at the default times and at others), the bound of 16 waiting pages,
// writes that can never fit, the replica's pages from its replicator, and the last writes on
// close.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/journal_file.h"
#include "mirror_plugin/tracker/journal_page.h"
#include "mirror_plugin/tracker/region_map.h"
#include "mirror_plugin/tracker/tests/tracker_fixture.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"
#include "platform/os/waitable.h"

namespace duplane {
namespace {

using testing::ObservedTracker;
using testing::TrackerFixture;

class TrackerRecordingTest : public TrackerFixture {
 protected:
  // Waits until every command posted so far has run.
  static void Drain(CChangedBlockTracker& tracker) {
    ASSERT_EQ(tracker.PostCommand(TrackerCommand::kUpdateStep, 0, nullptr, false), 0u);
  }
  // The record counts of the pages of the newest journal, with the first LBA of each record.
  std::vector<std::vector<uint64_t>> NewestJournalPages() {
    JournalFile journal;
    EXPECT_EQ(journal.OpenOrCreate(kTrackerId, sizeof kTrackerId, nullptr, 0,
                                   Host(JournalPaths().back()), false, 0, 0, 0),
              0u);
    std::vector<std::vector<uint64_t>> pages;
    for (uint64_t i = 0; i < journal.PageCount(); ++i) {
      JournalPage page;
      EXPECT_EQ(journal.ReadPage(i, page), 0u);
      std::vector<uint64_t> lbas;
      for (int64_t r = 0; r < page.RecordCount(); ++r) {
        lbas.push_back(page.descriptor(static_cast<uint32_t>(r))->first_lba);
      }
      pages.push_back(lbas);
    }
    return pages;
  }
  // The pages the newest journal's file holds while the tracker keeps it open.
  uint64_t NewestJournalFilePages() {
    const uint64_t size = std::filesystem::file_size(Host(JournalPaths().back()));
    return (size - journal::kHeaderAreaSize) / kTrackerPageSize;
  }
  static std::vector<uint64_t> Lbas(uint64_t first, uint64_t count) {
    std::vector<uint64_t> lbas;
    for (uint64_t i = 0; i < count; ++i) lbas.push_back(first + i);
    return lbas;
  }
};

TEST_F(TrackerRecordingTest, AFullPageGoesToTheJournalFirstAndTheLastOnClose) {
  struct Case {
    const char* what;
    uint32_t sectors;  // per write
    uint32_t writes;
    size_t first_page_records;
  };
  const Case cases[] = {
      {"the 2048th record", 1, 2048, 2047},
      {"a record whose data no longer fits", 2048, 8, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    {
      CChangedBlockTracker tracker;
      ASSERT_EQ(tracker.Initialize(Setup(true)), 0u);
      ASSERT_EQ(tracker.Resume(), 0u);
      const std::vector<uint8_t> data(size_t{c.sectors} * 512, 0x5A);
      for (uint32_t i = 0; i < c.writes; ++i) {
        ASSERT_EQ(tracker.RecordWrite(i, c.sectors, data.data(),
                                      static_cast<uint32_t>(data.size()), 0),
                  0u);
      }
      ASSERT_EQ(tracker.Deinitialize(), 0u);
    }
    // The replicator closed and opened again: its journal holds every write, in order.
    const auto pages = NewestJournalPages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], Lbas(0, c.first_page_records));
    EXPECT_EQ(pages[1], Lbas(c.first_page_records, c.writes - c.first_page_records));
    CChangedBlockTracker reopened;
    EXPECT_EQ(reopened.Initialize(Setup(true)), 0u);
    EXPECT_EQ(reopened.JournalCount(), 1u);
  }
}

TEST_F(TrackerRecordingTest, WritesThatCanNeverBeRecordedAreRefused) {
  CChangedBlockTracker tracker;
  ASSERT_EQ(tracker.Initialize(Setup(false)), 0u);
  const uint32_t data_area = kTrackerPageSize - journal::DescriptorTableSpace(kTrackerPageSize);
  const std::vector<uint8_t> data(data_area + 512, 1);
  EXPECT_EQ(tracker.RecordWrite(0, (data_area + 512) / 512, data.data(), data_area + 512, 0), 87u);
  EXPECT_EQ(tracker.RecordWrite(0, 65536, data.data(), 512, 0), 87u);
  EXPECT_EQ(tracker.RecordWrite(0, data_area / 512, data.data(), data_area, 0), 0u);
  ASSERT_EQ(tracker.Deinitialize(), 0u);
  EXPECT_EQ(NewestJournalPages(), std::vector<std::vector<uint64_t>>{{0}});
}

TEST_F(TrackerRecordingTest, APageIsFlushedByTheFirstExpiryTwentySecondsAfterItsLastWrite) {
  ObservedTracker tracker;
  ASSERT_EQ(tracker.Initialize(Setup(false)), 0u);
  clock_.Advance(1000);  // the write at t = start + 1 s
  const std::vector<uint8_t> data(512, 2);
  ASSERT_EQ(tracker.RecordWrite(9, 1, data.data(), 512, 0), 0u);
  clock_.Advance(kTrackerTimerPeriodMilliseconds - 1000);  // start + 20 s < t + 20
  ASSERT_EQ(os::WaitForOne(tracker.timer_ran, os::kInfinite), os::kWaitObject0);
  Drain(tracker);
  EXPECT_EQ(NewestJournalFilePages(), 0u);
  clock_.Advance(kTrackerTimerPeriodMilliseconds);  // start + 40 s >= t + 20
  ASSERT_EQ(os::WaitForOne(tracker.timer_ran, os::kInfinite), os::kWaitObject0);
  Drain(tracker);
  EXPECT_EQ(NewestJournalFilePages(), 1u);
  ASSERT_EQ(tracker.Deinitialize(), 0u);
  EXPECT_EQ(NewestJournalPages(), std::vector<std::vector<uint64_t>>{{9}});
}

TEST_F(TrackerRecordingTest, ATrackerGivenOtherTimesExpiresAndAgesItsPageByThem) {
  ObservedTracker tracker;
  TrackerSetup setup = Setup(false);
  setup.times = {2000, 3};
  ASSERT_EQ(tracker.Initialize(setup), 0u);
  clock_.Advance(1000);  // the write at t = start + 1 s
  const std::vector<uint8_t> data(512, 2);
  ASSERT_EQ(tracker.RecordWrite(11, 1, data.data(), 512, 0), 0u);
  clock_.Advance(1000);  // the first expiry, start + 2 s < t + 3
  ASSERT_EQ(os::WaitForOne(tracker.timer_ran, os::kInfinite), os::kWaitObject0);
  Drain(tracker);
  EXPECT_EQ(NewestJournalFilePages(), 0u);
  clock_.Advance(2000);  // the second, start + 4 s >= t + 3
  ASSERT_EQ(os::WaitForOne(tracker.timer_ran, os::kInfinite), os::kWaitObject0);
  Drain(tracker);
  EXPECT_EQ(NewestJournalFilePages(), 1u);
  ASSERT_EQ(tracker.Deinitialize(), 0u);
  EXPECT_EQ(NewestJournalPages(), std::vector<std::vector<uint64_t>>{{11}});
}

TEST_F(TrackerRecordingTest, ASeventeenthWaitingPageHoldsTheWriterUntilTheThreadWroteOne) {
  ObservedTracker tracker;
  ASSERT_EQ(tracker.Initialize(Setup(false)), 0u);
  tracker.release.Reset();
  clock_.Advance(kTrackerTimerPeriodMilliseconds);
  ASSERT_EQ(os::WaitForOne(tracker.timer_ran, os::kInfinite), os::kWaitObject0);
  // The thread is held in its timer: pages only queue up.
  const std::vector<uint8_t> data(512, 3);
  for (uint64_t i = 0; i < kTrackerFlushSlots; ++i) {
    ASSERT_EQ(tracker.RecordWrite(i, 1, data.data(), 512, 0), 0u);
    ASSERT_EQ(tracker.FlushCurrentPage(true), 0u);
  }
  ASSERT_EQ(tracker.RecordWrite(16, 1, data.data(), 512, 0), 0u);
  std::atomic<bool> flushed{false};
  os::Thread writer;
  ASSERT_EQ(writer.Start([&] {
    const uint32_t result = tracker.FlushCurrentPage(true);
    flushed = true;
    return result;
  }),
            os::kErrorSuccess);
  clock_.AwaitBlockedWaiters(2);  // the thread in its timer, the writer on a flush slot
  EXPECT_FALSE(flushed);
  tracker.release.Set();
  ASSERT_EQ(writer.Join(os::kInfinite), os::kWaitObject0);
  EXPECT_EQ(writer.ExitCode(), 0u);
  Drain(tracker);
  EXPECT_EQ(NewestJournalFilePages(), 17u);
  ASSERT_EQ(tracker.Deinitialize(), 0u);
  const auto pages = NewestJournalPages();
  ASSERT_EQ(pages.size(), 17u);
  for (uint64_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i], Lbas(i, 1));
}

// A storage completion records on a thread that every device of the node completes on: with
// the 16 slots taken it hands its page over all the same, in its turn, and the writes that
// come next wait at the gate, off that thread, until the tracker thread wrote it.
TEST_F(TrackerRecordingTest, AStorageCompletionNeverWaitsForASlotAndTheNextWritesWaitAtTheGate) {
  ObservedTracker tracker;
  ASSERT_EQ(tracker.Initialize(Setup(false)), 0u);
  tracker.WaitForRoom();  // open while no page is beyond the slots
  tracker.release.Reset();
  clock_.Advance(kTrackerTimerPeriodMilliseconds);
  ASSERT_EQ(os::WaitForOne(tracker.timer_ran, os::kInfinite), os::kWaitObject0);
  const std::vector<uint8_t> data(512, 3);
  for (uint64_t i = 0; i < kTrackerFlushSlots; ++i) {
    ASSERT_EQ(tracker.RecordWrite(i, 1, data.data(), 512, 0), 0u);
    ASSERT_EQ(tracker.FlushCurrentPage(true), 0u);
  }
  os::Thread completion;
  ASSERT_EQ(completion.Start([&] {
    for (uint64_t lba : {16, 17}) {
      if (const uint32_t recorded = tracker.RecordWrite(lba, 1, data.data(), 512, 0, false);
          recorded != 0) {
        return recorded;
      }
      if (const uint32_t flushed = tracker.FlushCurrentPage(true, false); flushed != 0) {
        return flushed;
      }
    }
    return 0u;
  }),
            os::kErrorSuccess);
  const bool waited = clock_.AwaitBlockedWaitersUnless(2, completion);
  EXPECT_FALSE(waited) << "the completion waits for a flush slot";
  if (waited) tracker.release.Set();  // so that the test ends
  ASSERT_EQ(completion.Join(os::kInfinite), os::kWaitObject0);
  EXPECT_EQ(completion.ExitCode(), 0u);
  std::atomic<bool> passed{false};
  os::Thread writer;
  ASSERT_EQ(writer.Start([&] {
    tracker.WaitForRoom();
    passed = true;
    return 0u;
  }),
            os::kErrorSuccess);
  EXPECT_TRUE(clock_.AwaitBlockedWaitersUnless(2, writer)) << "the next write passed the gate";
  EXPECT_FALSE(passed);
  tracker.release.Set();
  ASSERT_EQ(writer.Join(os::kInfinite), os::kWaitObject0);
  EXPECT_TRUE(passed);
  Drain(tracker);
  ASSERT_EQ(tracker.Deinitialize(), 0u);
  const auto pages = NewestJournalPages();
  ASSERT_EQ(pages.size(), 18u);
  for (uint64_t i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i], Lbas(i, 1));
}

TEST_F(TrackerRecordingTest, AReplicaTakesItsReplicatorsPages) {
  JournalPage sent;
  ASSERT_EQ(sent.Create(1767225600, kTrackerPageSize, journal::kTrackerFlags), 0u);
  const std::vector<uint8_t> data(1024, 0x77);
  ASSERT_EQ(sent.AppendRecord(40, 2, data.data(), data.size(), journal::kTrackerFlags,
                              1767225600, false),
            0u);
  ASSERT_EQ(sent.Seal(0, 0, true), 0u);
  const uint32_t table = journal::DescriptorTableSpace(kTrackerPageSize);

  CChangedBlockTracker tracker;
  ASSERT_EQ(tracker.Initialize(Setup(false)), 0u);
  EXPECT_EQ(tracker.AddPagePayload(sent.buffer() + table, 1024, table), 6642u);
  ASSERT_EQ(tracker.AddPageMetadata(sent.buffer(), table, kTrackerPageSize), 0u);
  ASSERT_EQ(tracker.AddPagePayload(sent.buffer() + table, kTrackerPageSize - table, table), 0u);
  ASSERT_EQ(tracker.FlushCurrentPage(false), 0u);
  EXPECT_EQ(NewestJournalFilePages(), 1u);
  ASSERT_EQ(tracker.Deinitialize(), 0u);
  EXPECT_EQ(NewestJournalPages(), std::vector<std::vector<uint64_t>>{{40}});
}

// A sealed page of one record at LBA 40, as a replicator sends it.
class PartnersPageTest : public TrackerRecordingTest {
 protected:
  void SetUp() override {
    TrackerRecordingTest::SetUp();
    ASSERT_EQ(sent_.Create(1767225600, kTrackerPageSize, journal::kTrackerFlags), 0u);
    ASSERT_EQ(sent_.AppendRecord(40, 2, data_.data(), data_.size(), journal::kTrackerFlags,
                                 1767225600, false),
              0u);
    ASSERT_EQ(sent_.Seal(0, 0, true), 0u);
  }

  const std::vector<uint8_t> data_ = std::vector<uint8_t>(1024, 0x77);
  const uint32_t table_ = journal::DescriptorTableSpace(kTrackerPageSize);
  JournalPage sent_;
};

// A partner's page must not replace the page of the replicator's own recorded writes.
TEST_F(PartnersPageTest, TheReplicatorRefusesItAndKeepsItsRecordedWrites) {
  CChangedBlockTracker replicator;
  ASSERT_EQ(replicator.Initialize(Setup(true)), 0u);
  ASSERT_EQ(replicator.Resume(), 0u);
  ASSERT_EQ(replicator.RecordWrite(7, 1, data_.data(), 512, 0), 0u);
  EXPECT_EQ(replicator.AddPageMetadata(sent_.buffer(), table_, kTrackerPageSize),
            tracker_error::kLogStateInvalid);
  ASSERT_EQ(replicator.FlushCurrentPage(false), 0u);
  ASSERT_EQ(replicator.Deinitialize(), 0u);
  EXPECT_EQ(NewestJournalPages(), std::vector<std::vector<uint64_t>>{{7}});
}

TEST_F(TrackerRecordingTest, AMappingReplicaEntersEveryRecordInTheJournalsRegionMap) {
  ASSERT_EQ(Replication().GetOrAddChild("mapping").SetFlag(true), 0);
  CChangedBlockTracker tracker;
  ASSERT_EQ(tracker.Initialize(Setup(false)), 0u);
  HeaderNodeList entries;
  ASSERT_EQ(Replication().ListServiceSnapshots(entries), 0);
  ASSERT_EQ(entries.size(), 2u);
  const std::string map_path = entries[1].GetChild("mapping").GetValueText();
  EXPECT_EQ(map_path.substr(map_path.size() - 6), ".lvcbm");
  EXPECT_TRUE(std::filesystem::exists(Host(map_path)));

  const std::vector<uint8_t> data(512, 4);
  ASSERT_EQ(tracker.RecordWrite(5, 1, data.data(), 512, 0), 0u);
  ASSERT_EQ(tracker.FlushCurrentPage(false), 0u);
  EXPECT_EQ(NewestJournalFilePages(), 1u);
  ASSERT_EQ(tracker.Deinitialize(), 0u);

  // The region points at the record's data in the journal: its page starts behind the header.
  RegionMap map;
  ASSERT_EQ(map.Open(Host(map_path), 512, false,
                     Replication().ListServiceSnapshots(entries) == 0
                         ? entries[1].GetChild("entry_point").GetInt64()
                         : -1),
            0);
  GrowableArray<WantedRange> wanted;
  ASSERT_TRUE(wanted.Append({0, 16}));
  GrowableArray<Region> found;
  ASSERT_EQ(map.Find(wanted, found), 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (Region{5, 1, journal::kHeaderAreaSize +
                                        journal::DescriptorTableSpace(kTrackerPageSize),
                               512}));
}

}  // namespace
}  // namespace duplane
