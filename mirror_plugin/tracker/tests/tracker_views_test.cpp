// Deleting tracker snapshots, mounting a replica's point in time and reading its view, over a
// real header, real journals and their region maps.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "mirror_plugin/tracker/journal_format.h"
#include "mirror_plugin/tracker/region_map.h"
#include "mirror_plugin/tracker/tests/tracker_fixture.h"

namespace duplane {
namespace {

using testing::TrackerFixture;

class TrackerViewsTest : public TrackerFixture {
 protected:
  static std::vector<uint8_t> Id(uint8_t sync_id) { return {sync_id, 0, 0, 0, 1, 0, 0, 0}; }
  static void Write(CChangedBlockTracker& tracker, uint64_t lba, uint32_t sectors, uint8_t fill) {
    const std::vector<uint8_t> data(size_t{sectors} * 512, fill);
    ASSERT_EQ(tracker.RecordWrite(lba, sectors, data.data(), sectors * 512, 0), 0u);
  }
  static void Snapshot(CChangedBlockTracker& tracker, uint8_t sync_id, uint64_t time) {
    const std::vector<uint8_t> id = Id(sync_id);
    ASSERT_EQ(tracker.CreateSnapshot(id.data(), id.size(), time, nullptr, nullptr), 0u);
  }
  void WriteStorage(uint64_t lba, uint32_t sectors, uint8_t fill) {
    std::vector<uint8_t> data(size_t{sectors} * 512, fill);
    uint8_t status = 0;
    ASSERT_EQ(storage_->Transfer(lba, sectors, 512, data.data(), sectors * 512, &status, nullptr,
                                 true),
              0u);
  }
};

TEST_F(TrackerViewsTest, APurgeDeletesEverySnapshotAndEmptiesTheOpenJournal) {
  CChangedBlockTracker tracker;
  ASSERT_EQ(tracker.Initialize(Setup(true)), 0u);
  ASSERT_EQ(tracker.Resume(), 0u);
  for (uint8_t i = 1; i <= 3; ++i) {
    Write(tracker, i, 1, i);
    Snapshot(tracker, i, 1767225600 + i);
  }
  Write(tracker, 9, 1, 9);
  ASSERT_EQ(tracker.FlushCurrentPage(false), 0u);
  const std::vector<std::string> before = JournalPaths();
  ASSERT_EQ(before.size(), 4u);
  // Nothing is being sent: only a purge may delete.
  const std::vector<uint8_t> second = Id(2);
  EXPECT_EQ(tracker.DeleteSnapshots(second.data(), second.size()), 6643u);

  ASSERT_EQ(tracker.Purge(), 0u);
  EXPECT_EQ(tracker.JournalCount(), 1u);
  EXPECT_EQ(JournalPaths(), std::vector<std::string>{before[3]});
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(std::filesystem::exists(Host(before[i])));
  EXPECT_EQ(std::filesystem::file_size(Host(before[3])), journal::kHeaderAreaSize);
  // The emptied journal goes on recording.
  Write(tracker, 10, 1, 10);
  ASSERT_EQ(tracker.FlushCurrentPage(false), 0u);
  EXPECT_EQ(std::filesystem::file_size(Host(before[3])),
            journal::kHeaderAreaSize + kTrackerPageSize);
}

TEST_F(TrackerViewsTest, AMountedReplicaShowsTheNewestJournalsDataOverTheStorage) {
  ASSERT_EQ(Replication().GetOrAddChild("mapping").SetFlag(true), 0);
  CChangedBlockTracker tracker;
  ASSERT_EQ(tracker.Initialize(Setup(false)), 0u);
  WriteStorage(0, 8, 0xCC);
  Write(tracker, 0, 4, 0xAA);
  Snapshot(tracker, 1, 1767225601);
  Write(tracker, 2, 4, 0xBB);
  Snapshot(tracker, 2, 1767225602);

  // Unmounted, the replica shows the newest data it holds: the open journal's over the sealed.
  Write(tracker, 7, 1, 0xDD);
  ASSERT_EQ(tracker.FlushCurrentPage(false), 0u);
  std::vector<uint8_t> view(8 * 512);
  const auto shows = [&](const uint8_t (&sectors)[8]) {
    for (size_t sector = 0; sector < 8; ++sector) {
      EXPECT_EQ(view[sector * 512], sectors[sector]) << sector;
      EXPECT_EQ(view[sector * 512 + 511], sectors[sector]) << sector;
    }
  };
  EXPECT_FALSE(tracker.IsFrozen());
  ASSERT_EQ(tracker.ReadRegion(0, 8, view.data(), view.size()), 0u);
  shows({0xAA, 0xAA, 0xBB, 0xBB, 0xBB, 0xBB, 0xCC, 0xDD});
  EXPECT_EQ(tracker.Mount(1767225603, false), 87u);  // no journal sealed then
  const std::vector<uint8_t> unknown = Id(9);
  EXPECT_EQ(tracker.DeleteSnapshots(unknown.data(), unknown.size()), 1168u);

  ASSERT_EQ(tracker.Mount(1767225602, false), 0u);
  EXPECT_TRUE(tracker.IsFrozen());
  ASSERT_EQ(tracker.ReadRegion(0, 8, view.data(), view.size()), 0u);
  shows({0xAA, 0xAA, 0xBB, 0xBB, 0xBB, 0xBB, 0xCC, 0xCC});
  // The earlier point shows the first journal's data alone.
  ASSERT_EQ(tracker.Mount(1767225601, false), 0u);
  ASSERT_EQ(tracker.ReadRegion(0, 8, view.data(), view.size()), 0u);
  shows({0xAA, 0xAA, 0xAA, 0xAA, 0xCC, 0xCC, 0xCC, 0xCC});
  // A part of the range, and a buffer too short for it.
  std::vector<uint8_t> part(2 * 512);
  ASSERT_EQ(tracker.ReadRegion(3, 2, part.data(), part.size()), 0u);
  EXPECT_EQ(part[0], 0xAA);
  EXPECT_EQ(part[512], 0xCC);
  EXPECT_EQ(tracker.ReadRegion(3, 3, part.data(), part.size()), 122u);

  // The mount is kept in the header: a restart presents the same point.
  ASSERT_EQ(tracker.Deinitialize(), 0u);
  ASSERT_EQ(tracker.Initialize(Setup(false)), 0u);
  EXPECT_TRUE(tracker.IsFrozen());
}

// Only a replica that keeps region maps reads through its journals.
TEST_F(TrackerViewsTest, ARegionIsReadOnlyByAReplicaThatKeepsRegionMaps) {
  std::vector<uint8_t> view(512);
  CChangedBlockTracker unstarted;
  EXPECT_EQ(unstarted.ReadRegion(0, 1, view.data(), view.size()), 6643u);
  for (const bool replicator : {true, false}) {
    CChangedBlockTracker tracker;
    ASSERT_EQ(tracker.Initialize(Setup(replicator)), 0u);
    EXPECT_FALSE(tracker.keeps_region_maps()) << replicator;
    EXPECT_EQ(tracker.ReadRegion(0, 1, view.data(), view.size()), 6643u) << replicator;
    ASSERT_EQ(tracker.Deinitialize(), 0u);
    TearDown();
    SetUp();
  }
}

// A region map is a file of the journal folder, read back at each start: one that names data
// outside its journal's pages (a damaged or forged file) fails the read instead of reading
// past the buffer or returning the journal's header as data.
TEST_F(TrackerViewsTest, ARegionMapThatNamesDataOutsideItsJournalFailsTheRead) {
  ASSERT_EQ(Replication().GetOrAddChild("mapping").SetFlag(true), 0);
  struct Forged {
    const char* what;
    Region region;
  };
  const uint64_t header = journal::kHeaderAreaSize;
  for (const Forged& forged : {Forged{"beyond the journal's end", {4, 2, uint64_t{1} << 40, 1024}},
                               Forged{"in the journal's header", {4, 2, 0, 1024}},
                               Forged{"longer than its sectors", {4, 2, header, 1 << 20}}}) {
    {
      CChangedBlockTracker tracker;
      ASSERT_EQ(tracker.Initialize(Setup(false)), 0u);
      Write(tracker, 0, 8, 0xAA);
      ASSERT_EQ(tracker.FlushCurrentPage(false), 0u);
      ASSERT_EQ(tracker.Deinitialize(), 0u);
    }
    HeaderNodeList entries;
    ASSERT_EQ(Replication().ListServiceSnapshots(entries), 0);
    ASSERT_EQ(entries.size(), 2u);
    const std::string map_path = entries[1].GetChild("mapping").GetValueText();
    {
      RegionMap map;
      ASSERT_EQ(map.Open(Host(map_path), 512, false, entries[1].GetChild("entry_point").GetInt64()), 0);
      ASSERT_GE(map.Insert(forged.region.first_lba, forged.region.sector_count, forged.region.position,
                           forged.region.length),
                0);
      ASSERT_EQ(map.Flush(), 0);
      ASSERT_EQ(entries[1].GetOrAddChild("entry_point").SetInt64(map.RootPosition()), 0);
    }
    CChangedBlockTracker tracker;
    ASSERT_EQ(tracker.Initialize(Setup(false)), 0u) << forged.what;
    std::vector<uint8_t> view(8 * 512, 0x11);
    EXPECT_EQ(tracker.ReadRegion(0, 8, view.data(), view.size()), 6606u) << forged.what;
    // Sectors the forged region leaves alone still read.
    ASSERT_EQ(tracker.ReadRegion(0, 2, view.data(), view.size()), 0u) << forged.what;
    EXPECT_EQ(view[0], 0xAA) << forged.what;
    ASSERT_EQ(tracker.Deinitialize(), 0u);
    TearDown();
    SetUp();
    ASSERT_EQ(Replication().GetOrAddChild("mapping").SetFlag(true), 0);
  }
}

TEST_F(TrackerViewsTest, TheLogEndIsTrimmedOnlyAtThePresentedPoint) {
  CChangedBlockTracker replicator;
  ASSERT_EQ(replicator.Initialize(Setup(true)), 0u);
  EXPECT_EQ(replicator.PostCommand(TrackerCommand::kTrimLogEnd, 0, nullptr, false), 6643u);
  ASSERT_EQ(replicator.Deinitialize(), 0u);
  TearDown();
  SetUp();
  CChangedBlockTracker replica;
  ASSERT_EQ(replica.Initialize(Setup(false)), 0u);
  // No frozen point the storage stands at.
  EXPECT_EQ(replica.PostCommand(TrackerCommand::kTrimLogEnd, 0, nullptr, false), 6643u);
  ASSERT_EQ(replica.Mount(1767225700, false), 0u);
  EXPECT_EQ(replica.frozen_time(), 1767225700u);
  EXPECT_EQ(replica.PostCommand(TrackerCommand::kTrimLogEnd, 0, nullptr, false), 6643u);
  EXPECT_FALSE(replica.IsFrozen());
}

}  // namespace
}  // namespace duplane
