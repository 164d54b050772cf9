/*
 * Tests CCopyROD alone and under a CCopyManager, with a scripted disk as the device. NewRod gives
 * an initialized object, and Create then reads its ranges and builds the token. Objects are
 * reference counted: a test either releases its object with Deref or gives it to the manager with
 * AddRod.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "mirror_plugin/copy_offload/copy_manager.h"
#include "mirror_plugin/copy_offload/rod.h"
#include "mirror_plugin/filters/tests/scripted_executor.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "platform/os/clock.h"
#include "platform/storage_service/plugin_api/service_callback.h"

namespace duplane {
namespace {

using testing::ScriptedExecutor;

CCopyROD* NewRod(ScriptedExecutor& disk, std::vector<RangeDescriptor> ranges, uint64_t id = 5) {
  auto* rod = new CCopyROD();
  // The 10 is the inactivity timeout, which the expiry test spends as 10000 clock units. ASSERT_EQ
  // would not compile here, as it returns void from a function that returns a pointer.
  EXPECT_EQ(rod->Initialize(kRodTypeChangeVulnerable, std::move(ranges), 10, 0x33, id, &disk), 0u);
  return rod;
}

TEST(CopyRod, ReadsItsRangesInChunksAndDescribesThemInItsToken) {
  ScriptedExecutor disk(1024);
  disk.descriptor_type = 3;  // no EUI-64 designator: the NAA one
  // Marks each block with the low byte of its number, so block 999 carries 999 - 768 = 231.
  for (uint64_t block = 0; block < 1000; ++block) disk.Block(block)[0] = static_cast<uint8_t>(block);
  CCopyROD* rod = NewRod(disk, {{0, 1000}});
  ASSERT_EQ(rod->Create(), 0u);
  EXPECT_EQ(disk.ReadWriteOpcodes(), (std::vector<uint8_t>{0x88, 0x88}));  // 512 and 488 blocks
  EXPECT_EQ(rod->GetOperationCounter(), 2u);
  EXPECT_EQ(rod->GetReadSectorsCount(), 1000u);
  // GetData takes a byte offset into the joined data; block 999 lies in the second chunk, at index
  // 999 - 512 = 487.
  EXPECT_EQ(rod->GetData(999 * 512)[0], static_cast<uint8_t>(999));
  const uint8_t* token = rod->GetToken();
  EXPECT_EQ(BigEndian(token, 4), kRodTypeChangeVulnerable);
  // The length leaves out the first 8 bytes: 504 + 8 = 512.
  EXPECT_EQ(BigEndian(token + 6, 2), 0x1F8u);
  EXPECT_EQ(BigEndian(token + 8, 8), 5u);
  EXPECT_EQ(token[16], 0xE4);
  EXPECT_EQ(token[21], 3);
  EXPECT_EQ(BigEndian(token + 48, 8), 512000u);  // 00 00 00 00 00 07 D0 00
  EXPECT_EQ(BigEndian(token + 56, 8), 0u);
  rod->Deref();
}

TEST(CopyRod, WithoutADescriptorOfTheDeviceNoTokenIsMade) {
  ScriptedExecutor disk;
  CCopyROD* rod = NewRod(disk, {{0, 8}});
  EXPECT_EQ(rod->Create(), kRodGeneralFailure);
  rod->Deref();
}

TEST(CopyRod, AReadFaultKeepsWhatWasReadAndACancelStopsBeforeTheNextChunk) {
  // Create returns 0 even after a failed READ, so a caller has to compare the sector counts: after
  // one good READ the size stays 1000 while 512 were read. Of these cases, the cancel alone gives
  // an error code.
  const struct {
    const char* what;
    uint32_t good_reads;
    bool cancel;
    uint32_t created;
    uint64_t sectors, read;
  } cases[] = {
      {"the first chunk fails: nothing is kept", 0, false, 0, 0, 0},
      {"a later chunk fails: the first stays", 1, false, 0, 1000, 512},
      {"a cancel before the first chunk", 0, true, kRodCancelled, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedExecutor disk(1024);
    disk.descriptor_type = 2;
    disk.read_fault = ScriptedExecutor::Fault::kCheckCondition;
    disk.reads_before_fault = c.good_reads;
    // With no fault set, the cancel alone can explain that nothing was read.
    if (c.cancel) disk.read_fault = ScriptedExecutor::Fault::kNone;
    CCopyROD* rod = NewRod(disk, {{0, 1000}});
    if (c.cancel) rod->Cancel();
    EXPECT_EQ(rod->Create(), c.created);
    EXPECT_EQ(rod->GetDataSizeInSectors(), c.sectors);
    EXPECT_EQ(rod->GetReadSectorsCount(), c.read);
    EXPECT_EQ(rod->cancel_event().IsSet(), c.cancel);
    rod->Deref();
  }
}

TEST(CopyRod, OnlyAWriteIntoARangeOfItsOwnDeviceInvalidatesIt) {
  ScriptedExecutor disk, other;
  // The ranges below cover blocks 100-109 and 120-123, so 10 blocks from 110 end at 119 and touch
  // neither.
  const struct {
    const char* what;
    ScriptedExecutor* device;
    uint64_t lba, count;
    bool valid;
  } cases[] = {
      {"no blocks", &disk, 100, 0, true},
      {"the block just before", &disk, 99, 1, true},
      {"the block just after", &disk, 110, 1, true},
      {"between the ranges", &disk, 110, 10, true},
      {"another device's blocks", &other, 100, 10, true},
      {"one block inside", &disk, 105, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CCopyROD* rod = NewRod(disk, {{100, 10}, {120, 4}});
    rod->Validate(c.device, c.lba, c.count);
    EXPECT_EQ(rod->IsValid(), c.valid);
    rod->Validate(&disk, 0, 0);
    EXPECT_EQ(rod->IsValid(), c.valid);  // never valid again once cleared
    rod->Deref();
  }
}

TEST(CopyRod, ItExpiresAfterItsInactivityTimeoutAndTheManagerFindsAndDropsIt) {
  os::ManualClock clock;
  os::ScopedClockOverride use_clock(clock);
  ScriptedExecutor disk;
  disk.descriptor_type = 2;
  CCopyROD* rod = NewRod(disk, {{0, 8}});
  ASSERT_EQ(rod->Create(), 0u);
  // Exactly 10000 is still within the timeout; one more unit expires it.
  clock.Advance(10000);
  EXPECT_FALSE(rod->IsExpired());
  clock.Advance(1);
  EXPECT_TRUE(rod->IsExpired());
  rod->UpdateTimeLastUsed();

  void* block = std::aligned_alloc(ssc::kCopyManagerAlignment, ssc::kCopyManagerSize);
  std::memset(block, 0, ssc::kCopyManagerSize);
  CCopyManager* manager = CCopyManager::InBlock(block);
  manager->AddRod(rod);
  uint8_t token[kRodTokenSize];
  // Copied so that flipping a byte later leaves the object's own token intact.
  std::memcpy(token, rod->GetToken(), sizeof token);
  CROD* found = manager->FindRODByToken(token);
  EXPECT_EQ(found, rod);
  // FindRODByToken adds a reference that the caller has to release.
  found->Deref();
  token[511] ^= 1;
  EXPECT_EQ(manager->FindRODByToken(token), nullptr);  // every byte counts
  manager->ValidateRODs(&disk, 3, 1);
  EXPECT_FALSE(rod->IsValid());
  // Marked for deletion but still copied from: kept; once nobody copies: dropped.
  rod->MarkForDeletion();
  rod->UsingRef();
  CCopyROD* next = NewRod(disk, {{8, 8}}, 6);
  ASSERT_EQ(next->Create(), 0u);
  manager->AddRod(next);
  EXPECT_EQ(manager->RodCount(), 2u);
  rod->UsingDeref();
  CCopyROD* last = NewRod(disk, {{16, 8}}, 7);
  ASSERT_EQ(last->Create(), 0u);
  manager->AddRod(last);
  // These are next and last. The earlier 2 was rod and next; had rod been kept, the count would
  // now be 3.
  EXPECT_EQ(manager->RodCount(), 2u);
  std::free(block);
}

}  // namespace
}  // namespace duplane
