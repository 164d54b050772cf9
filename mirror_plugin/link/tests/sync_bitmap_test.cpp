#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "mirror_plugin/link/bitmap_store.h"
#include "mirror_plugin/link/sync_scheduler.h"
#include "mirror_plugin/link/sync_storage_bitmap.h"

namespace duplane {
namespace {

constexpr uint32_t kFull = 1;
constexpr uint32_t kFast = 2;
constexpr uint32_t kFastSnapshot = 5;

// Three devices as the scheduler knows them.
const int device_a = 0, device_b = 0, device_c = 0;

TEST(SyncScheduler, RefusesAndQueuesUntilEnabled) {
  CSyncScheduler scheduler;
  EXPECT_FALSE(scheduler.RequestSyncPermit(&device_a, 1, kFast));
  EXPECT_TRUE(scheduler.IsRequestInQueue(&device_a));
  EXPECT_FALSE(scheduler.IsSyncPermitted(&device_a));
  scheduler.EnablePermit();
  EXPECT_TRUE(scheduler.IsPermitEnabled());
  EXPECT_TRUE(scheduler.RequestSyncPermit(&device_a, 1, kFast));
  EXPECT_FALSE(scheduler.IsRequestInQueue(&device_a));
}

TEST(SyncScheduler, HolderAsksAgainWithoutTouchingTheQueue) {
  CSyncScheduler scheduler;
  scheduler.EnablePermit();
  ASSERT_TRUE(scheduler.RequestSyncPermit(&device_a, 5, kFull));
  EXPECT_FALSE(scheduler.RequestSyncPermit(&device_b, 1, kFull));
  EXPECT_TRUE(scheduler.RequestSyncPermit(&device_a, 9, kFast));
  EXPECT_TRUE(scheduler.IsRequestInQueue(&device_b));
  EXPECT_TRUE(scheduler.UpdateSyncPermit(&device_a));
  EXPECT_FALSE(scheduler.UpdateSyncPermit(&device_b));
}

TEST(SyncScheduler, WaitingEntriesDecideWhoTakesAFreePermit) {
  struct Case {
    uint32_t waiting_priority, waiting_type, priority, type;
    bool granted;
  };
  const Case cases[] = {
      {9, kFast, 1, kFull, false},         // a full one never overtakes a waiting fast one
      {9, kFastSnapshot, 1, kFull, false},  // nor a waiting fast-snapshot one
      {9, kFast, 1, kFast, true},
      {3, kFull, 3, kFull, true},  // equal priority does not block
      {3, kFull, 4, kFull, false},
  };
  for (const Case& c : cases) {
    CSyncScheduler scheduler;
    scheduler.EnablePermit();
    ASSERT_TRUE(scheduler.RequestSyncPermit(&device_c, 0, kFull));
    EXPECT_FALSE(scheduler.RequestSyncPermit(&device_a, c.waiting_priority, c.waiting_type));
    ASSERT_TRUE(scheduler.ResetSyncPermit(&device_c));
    EXPECT_EQ(scheduler.RequestSyncPermit(&device_b, c.priority, c.type), c.granted)
        << c.waiting_priority << "/" << c.waiting_type << " vs " << c.priority << "/" << c.type;
    EXPECT_EQ(scheduler.IsSyncPermitted(&device_b), c.granted);
    EXPECT_EQ(scheduler.IsRequestInQueue(&device_b), !c.granted);
  }
}

TEST(SyncScheduler, RefusedEntryTakesTheNewValuesAndKeepsItsPlace) {
  CSyncScheduler scheduler;
  scheduler.EnablePermit();
  ASSERT_TRUE(scheduler.RequestSyncPermit(&device_c, 0, kFull));
  EXPECT_FALSE(scheduler.RequestSyncPermit(&device_a, 2, kFull));
  EXPECT_FALSE(scheduler.RequestSyncPermit(&device_b, 4, kFull));
  ASSERT_TRUE(scheduler.ResetSyncPermit(&device_c));
  // b's request is refused by a's waiting priority 2; a then asks with 7 and is refused once by
  // its own older entry, which takes 7.
  EXPECT_FALSE(scheduler.RequestSyncPermit(&device_a, 7, kFull));
  EXPECT_TRUE(scheduler.RequestSyncPermit(&device_b, 4, kFull));
  EXPECT_FALSE(scheduler.IsRequestInQueue(&device_b));
  EXPECT_TRUE(scheduler.IsRequestInQueue(&device_a));
}

TEST(SyncScheduler, ResetAndRemoveByOthersChangeNothing) {
  CSyncScheduler scheduler;
  scheduler.EnablePermit();
  ASSERT_TRUE(scheduler.RequestSyncPermit(&device_a, 1, kFull));
  EXPECT_FALSE(scheduler.ResetSyncPermit(&device_b));
  EXPECT_TRUE(scheduler.IsSyncPermitted(&device_a));
  EXPECT_FALSE(scheduler.RemoveRequestFromQueue(&device_b));
  EXPECT_FALSE(scheduler.RequestSyncPermit(&device_b, 1, kFull));
  EXPECT_TRUE(scheduler.RemoveRequestFromQueue(&device_b));
  EXPECT_FALSE(scheduler.IsRequestInQueue(&device_b));
}

TEST(RamBitMapStore, RangesStateAndByteWiseSearch) {
  CRamBitMapStore store;
  uint32_t value = 0;
  uint64_t bit = 0;
  EXPECT_EQ(store.ReadBit(0, &value), 6u);
  EXPECT_EQ(store.WriteBits(0, 0, 1), 5023u);
  EXPECT_EQ(store.GetFirstSetBit(0, &bit), 6u);
  EXPECT_EQ(store.ExtendBitMap(10), 31u);
  ASSERT_EQ(store.Initialize(78), 0u);
  EXPECT_EQ(store.Initialize(78), 1247u);
  EXPECT_EQ(store.WriteBit(78, 1), 87u);
  EXPECT_EQ(store.WriteBits(70, 9, 1), 87u);

  ASSERT_EQ(store.WriteBit(77, 1), 0u);
  uint64_t count = 0;
  EXPECT_EQ(store.GetFirstSetBit(0, &bit), 0u);
  EXPECT_EQ(bit, 77u);
  ASSERT_EQ(store.GetCountOfBitsAreSet(&count), 0u);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(store.GetFirstSetBit(78, &bit), 0u);
  EXPECT_EQ(bit, kNoSetBit);

  ASSERT_EQ(store.WriteBit(77, 0), 0u);
  ASSERT_EQ(store.WriteBit(9, 1), 0u);
  ASSERT_EQ(store.WriteBit(12, 1), 0u);
  EXPECT_EQ(store.GetFirstSetBit(13, &bit), 0u);
  EXPECT_EQ(bit, 9u);  // the search works on whole bytes

  EXPECT_EQ(store.ExtendBitMap(78), 87u);
  ASSERT_EQ(store.ExtendBitMap(100000), 0u);
  EXPECT_EQ(store.GetBitMapSizeInBits(), 100000u);
  ASSERT_EQ(store.ReadBit(12, &value), 0u);
  EXPECT_EQ(value, 1u);
  ASSERT_EQ(store.ReadBit(99999, &value), 0u);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(store.Deinitialize(), 0u);
  EXPECT_EQ(store.Deinitialize(), 0u);
}

TEST(SyncStorageBitMap, LastPartialBlockHasItsBitAndShortRegion) {
  CSyncStorageBitMap bitmap;
  ASSERT_EQ(bitmap.Initialize(10000, 128), 0u);
  EXPECT_EQ(CSyncStorageBitMap::BitsFor(10000, 128), 79u);
  ASSERT_EQ(bitmap.MarkRegion({9984, 16}, true), 0u);
  p_SyncRegion region;
  ASSERT_EQ(bitmap.GetNextChangedRegion(&region), 0u);
  EXPECT_EQ(region.ullRegionStartSectorNumber, 9984u);
  EXPECT_EQ(region.ulRegionSizeInSectors, 16u);  // the copy stops at the storage's end
  EXPECT_EQ(bitmap.MarkRegion({9984, 17}, true), 87u);
  EXPECT_EQ(bitmap.MarkRegion({0, 0}, true), 87u);
  EXPECT_EQ(bitmap.MarkRegion({0xFFFFFFFFFFFFFFF0ull, 0x20}, true), 87u);
}

TEST(SyncStorageBitMap, MarkingTouchesEveryBlockOfTheRegion) {
  CSyncStorageBitMap bitmap;
  ASSERT_EQ(bitmap.Initialize(10000, 128), 0u);
  ASSERT_EQ(bitmap.MarkRegion({100, 200}, true), 0u);  // sectors 100..299: bits 0 to 2
  uint64_t count = 0;
  ASSERT_EQ(bitmap.GetChangedRegionsCount(&count), 0u);
  EXPECT_EQ(count, 3u);
  ASSERT_EQ(bitmap.MarkRegion({130, 1}, false), 0u);  // clears the whole block 1
  ASSERT_EQ(bitmap.GetChangedRegionsCount(&count), 0u);
  EXPECT_EQ(count, 2u);
}

TEST(SyncStorageBitMap, ChangedRegionsCycleRoundTheBitmap) {
  CSyncStorageBitMap bitmap;
  p_SyncRegion region;
  EXPECT_EQ(bitmap.GetNextChangedRegion(&region), 6u);
  ASSERT_EQ(bitmap.Initialize(10000, 128), 0u);
  EXPECT_EQ(bitmap.GetNextChangedRegion(&region), 1168u);
  ASSERT_EQ(bitmap.MarkRegion({3 * 128, 1}, true), 0u);
  ASSERT_EQ(bitmap.MarkRegion({7 * 128, 1}, true), 0u);
  std::vector<uint64_t> blocks;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(bitmap.GetNextChangedRegion(&region), 0u);
    EXPECT_EQ(region.ulRegionSizeInSectors, 128u);
    blocks.push_back(region.ullRegionStartSectorNumber / 128);
  }
  EXPECT_EQ(blocks, (std::vector<uint64_t>{3, 7, 3}));
  ASSERT_EQ(bitmap.MarkRegion({3 * 128, 128}, false), 0u);
  ASSERT_EQ(bitmap.GetNextChangedRegion(&region), 0u);
  EXPECT_EQ(region.ullRegionStartSectorNumber, 7u * 128);
  ASSERT_EQ(bitmap.MarkRegion({7 * 128, 128}, false), 0u);
  EXPECT_EQ(bitmap.GetNextChangedRegion(&region), 1168u);
}

// The runs of marked blocks, adjacent ones joined: a byte boundary (bits 7 and 8) is no gap,
// the last partial block ends with the storage, and the walk leaves the cycle's place alone.
TEST(SyncStorageBitMap, MarkedRunsJoinAdjacentBlocksOnly) {
  CSyncStorageBitMap bitmap;
  EXPECT_TRUE(bitmap.MarkedRuns().empty());  // not initialized
  ASSERT_EQ(bitmap.Initialize(10000, 128), 0u);
  EXPECT_TRUE(bitmap.MarkedRuns().empty());
  ASSERT_EQ(bitmap.MarkRegion({7 * 128, 2 * 128}, true), 0u);  // blocks 7 and 8
  ASSERT_EQ(bitmap.MarkRegion({20 * 128, 1}, true), 0u);       // block 20
  ASSERT_EQ(bitmap.MarkRegion({77 * 128, 144}, true), 0u);     // block 77 and the last, 78
  p_SyncRegion region;
  ASSERT_EQ(bitmap.GetNextChangedRegion(&region), 0u);
  ASSERT_EQ(region.ullRegionStartSectorNumber, 7u * 128);
  const std::vector<p_SyncRegion> runs = bitmap.MarkedRuns();
  std::vector<std::pair<uint64_t, uint32_t>> found;
  for (const p_SyncRegion& run : runs) found.emplace_back(run.ullRegionStartSectorNumber, run.ulRegionSizeInSectors);
  EXPECT_EQ(found, (std::vector<std::pair<uint64_t, uint32_t>>{{7 * 128, 256}, {20 * 128, 128}, {77 * 128, 10000 - 77 * 128}}));
  ASSERT_EQ(bitmap.GetNextChangedRegion(&region), 0u);
  EXPECT_EQ(region.ullRegionStartSectorNumber, 8u * 128);
}

TEST(SyncStorageBitMap, LifeCycleAndExtend) {
  CSyncStorageBitMap bitmap;
  EXPECT_FALSE(bitmap.IsInitialized());
  EXPECT_EQ(bitmap.Extend(20000, 128), 31u);
  EXPECT_EQ(bitmap.Initialize(0, 128), 87u);
  EXPECT_EQ(bitmap.Initialize(100, 0), 87u);
  ASSERT_EQ(bitmap.Initialize(10000, 128), 0u);
  EXPECT_EQ(bitmap.Initialize(10000, 128), 1247u);
  ASSERT_EQ(bitmap.MarkRegion({0, 1}, true), 0u);
  EXPECT_EQ(bitmap.Extend(10000, 128), 87u);
  EXPECT_EQ(bitmap.Extend(20000, 64), 87u);
  EXPECT_EQ(bitmap.MarkRegion({10000, 1}, true), 87u);
  ASSERT_EQ(bitmap.Extend(10050, 128), 0u);  // inside the last block: its bit serves
  ASSERT_EQ(bitmap.Extend(20000, 128), 0u);
  ASSERT_EQ(bitmap.MarkRegion({19999, 1}, true), 0u);
  uint64_t count = 0;
  ASSERT_EQ(bitmap.GetChangedRegionsCount(&count), 0u);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(bitmap.Deinitialize(), 0u);
  EXPECT_FALSE(bitmap.IsInitialized());
  EXPECT_EQ(bitmap.MarkRegion({0, 1}, true), 6u);
  EXPECT_EQ(bitmap.GetChangedRegionsCount(&count), 6u);
  EXPECT_EQ(bitmap.Deinitialize(), 0u);
}

}  // namespace
}  // namespace duplane
