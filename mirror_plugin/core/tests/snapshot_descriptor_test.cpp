/*
 * Checks the packed snapshot record and the helpers that read, compare, order, merge and search
 * lists of it. Most tests build their records with one local helper, which starts from the default
 * record and fills in type, sync id, name and creation time. The checks fix the record's byte
 * layout and its two accepted sizes, and which fields decide whether two records describe the same
 * snapshot. No device or storage is involved, so each test stands alone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "mirror_plugin/core/snapshot_descriptors.h"
#include "mirror_plugin/core/task_objects.h"

namespace duplane {
namespace {

// Fields not passed in keep the defaults of a new record, including the last byte of 255. The time
// is stored as decimal text, and the bounded print cuts a long name short but still ends it with a
// null.
SnapshotInformation Snapshot(uint32_t type, uint32_t sync_id, const char* name, uint64_t time) {
  SnapshotInformation record = NewSnapshotInformation();
  record.type = type;
  record.sync_id = sync_id;
  std::snprintf(record.name, sizeof record.name, "%s", name);
  std::snprintf(record.creation_time, sizeof record.creation_time, "%llu",
                static_cast<unsigned long long>(time));
  return record;
}

TEST(SnapshotDescriptor, NewRecordIsZeroButTypeTimeAndLastByte) {
  const SnapshotInformation record = NewSnapshotInformation();
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  EXPECT_EQ(record.type, 1u);
  EXPECT_STREQ(record.creation_time, "0");
  EXPECT_EQ(bytes[832], 255);
  // Type 1 and the text "0" have one nonzero byte each, and the last byte is 255, so exactly three
  // positions may differ from zero. A field that moves or gains a default shows up here by its
  // byte offset.
  for (size_t at = 0; at < sizeof record; ++at) {
    const bool set = (at == 4) || (at == 532) || (at == 832);
    if (!set) {
      EXPECT_EQ(bytes[at], 0) << "byte " << at;
    }
  }
}

TEST(SnapshotDescriptor, OldFormLosesOnlyTheLastByte) {
  SnapshotInformation sent = Snapshot(2, 7, "nightly", 1700000000);
  sent.node_mask = 0x5;
  sent.final_byte = 9;
  SnapshotInformation received;
  ASSERT_TRUE(ReadSnapshotInformation(&sent, kSnapshotInformationOldSize, &received));
  EXPECT_EQ(std::memcmp(&sent, &received, kSnapshotInformationOldSize), 0);
  // The sender's 9 is not carried by the old form, so the reader fills in the same 255 a new
  // record has.
  EXPECT_EQ(received.final_byte, 255);
  ASSERT_TRUE(ReadSnapshotInformation(&sent, sizeof sent, &received));
  EXPECT_EQ(received.final_byte, 9);
  // Only the two exact sizes are accepted: 831 is one byte short of the old form and 834 one byte
  // past the full record.
  EXPECT_FALSE(ReadSnapshotInformation(&sent, 831, &received));
  EXPECT_FALSE(ReadSnapshotInformation(&sent, 834, &received));
}

TEST(SnapshotDescriptor, UniqueIdHoldsSyncIdAboveType) {
  constexpr uint64_t id = SnapshotUniqueId(5, 2);
  // For sync id 5 and type 2 the id is 21474836482. The sync id has to be widened to 64 bits
  // before it is moved up, or it would be lost.
  EXPECT_EQ(id, 5ull * (1ull << 32) + 2);
  EXPECT_EQ(id >> 32, 5u);
  EXPECT_EQ(id & 0xFFFFFFFFu, 2u);
}

TEST(SnapshotDescriptor, SameSnapshotIgnoresInternalIdAndTimeFormat) {
  SnapshotInformation a = Snapshot(1, 3, "a", 100);
  SnapshotInformation b = a;
  b.internal_id = 44;
  // The times are compared as decimal numbers, so "0100" equals "100"; read as octal it would be
  // 64 and the records would differ.
  std::snprintf(b.creation_time, sizeof b.creation_time, "0100");
  EXPECT_TRUE(IsSameSnapshotDescriptor(a, b));
  b.description[0] = 'x';
  EXPECT_FALSE(IsSameSnapshotDescriptor(a, b));
  EXPECT_FALSE(IsSameSnapshotDescriptor(a, Snapshot(16, 3, "a", 100)));
  EXPECT_FALSE(IsSameSnapshotDescriptor(a, Snapshot(1, 4, "a", 100)));
}

TEST(SnapshotDescriptor, CreationTimeWithoutTerminatorStaysInsideTheField) {
  SnapshotInformation a = NewSnapshotInformation();
  // Fills the field to its last byte, leaving no null to stop a plain string conversion.
  std::memset(a.creation_time, '9', sizeof a.creation_time);
  std::memset(a.serial_id, '1', sizeof a.serial_id);
  // 260 nines overflow 64 bits; the point is that the reading ends with the field.
  SnapshotInformation b = a;
  b.serial_id[0] = '2';
  EXPECT_EQ(SnapshotCreationTime(a), SnapshotCreationTime(b));
}

TEST(SnapshotDescriptor, OrderingsAreUnsigned) {
  // Both larger values have the top bit set, so a signed comparison would take them for negative
  // and order them first.
  EXPECT_TRUE(
      SnapshotCreationTimeLess(Snapshot(1, 0, "", 1), Snapshot(1, 0, "", 0x8000000000000000)));
  EXPECT_TRUE(SnapshotSyncIdLess(Snapshot(1, 1, "", 0), Snapshot(1, 0x80000000, "", 0)));
}

TEST(SnapshotDescriptor, MergeKeepsTheFirstListOnEqualTimes) {
  const SnapshotList first = {Snapshot(1, 1, "first-10", 10), Snapshot(1, 2, "first-30", 30)};
  const SnapshotList second = {Snapshot(1, 3, "second-10", 10), Snapshot(1, 4, "second-20", 20)};
  // Both lists have a snapshot at time 10: the one from the first list stays and the other is
  // dropped. The rest interleave by time, giving 10, 20, 30 from four inputs.
  const SnapshotList merged = MergeSnapshotLists(first, second);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_STREQ(merged[0].name, "first-10");
  EXPECT_STREQ(merged[1].name, "second-20");
  EXPECT_STREQ(merged[2].name, "first-30");
}

TEST(SnapshotDescriptor, SearchesAndFilter) {
  const SnapshotList list = {Snapshot(2, 1, "sync", 1), Snapshot(16, 2, "user", 2),
                             Snapshot(4, 3, "marked", 3), Snapshot(1, 4, "user", 4)};
  EXPECT_EQ(FindSameSnapshot(list, Snapshot(4, 3, "marked", 3)) - list.begin(), 2);
  // Only the creation time differs from the record at index 2, and that is enough for no match.
  EXPECT_EQ(FindSameSnapshot(list, Snapshot(4, 3, "marked", 4)), list.end());
  const SnapshotList others = {Snapshot(1, 4, "user", 4), Snapshot(16, 2, "user", 2)};
  // The order of the searched list decides: the first of the others matches index 3 and the second
  // matches index 1, and the answer is 1.
  EXPECT_EQ(FindSameSnapshotInAny(list, others) - list.begin(), 1);
  EXPECT_EQ(FindSameSnapshotInAny(list, {}), list.end());

  // Types 16 and 1 count as user snapshots, types 2 and 4 do not, and the order of the list is
  // kept.
  const SnapshotList users = FilterUserSnapshots(list);
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0].sync_id, 2u);
  EXPECT_EQ(uint32_t{users[1].sync_id}, 4u);

  const std::vector<TrackerSnapshotEntry> entries = {{9}, {3}, {3}};
  // Two entries match, at indexes 1 and 2, and the first of them is returned.
  EXPECT_EQ(FindTrackerSnapshot(entries, list[2]) - entries.begin(), 1);
  EXPECT_EQ(FindTrackerSnapshot(entries, list[0]), entries.end());
}

}  // namespace
}  // namespace duplane
