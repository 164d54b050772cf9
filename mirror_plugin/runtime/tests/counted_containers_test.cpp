/*
 * Checks the shared-ownership holder, the chained hash table and the growable array by counting
 * live objects. CountedObject raises and lowers an int owned by the test, so each release, early
 * or late, shows as a number. The holder tests come first, because the table and array tests store
 * holders and rely on a copy sharing the object rather than duplicating it. Failures are read from
 * return values and errno.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "mirror_plugin/runtime/counted_holder.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/fn_common.h"
#include "mirror_plugin/runtime/growable_array.h"

namespace duplane {
namespace {

// An object that counts how many of its kind are alive.
struct CountedObject {
  explicit CountedObject(int* alive) : alive(alive) { ++*alive; }
  ~CountedObject() { --*alive; }
  int* alive;
};

TEST(CountedHolderTest, TheLastOwnerDestroysTheObjectOnce) {
  int alive = 0;
  auto first = CountedHolder<CountedObject>::Make(new CountedObject(&alive));
  ASSERT_TRUE(first);
  {
    CountedHolder<CountedObject> second = first;
    CountedHolder<CountedObject> third = second;
    // The count leaves out one owner: three holders share the object here, so it reads 3 - 1 = 2.
    EXPECT_EQ(first.extra_owners(), 2u);
    EXPECT_EQ(third.get(), first.get());
    second.Release();
    EXPECT_TRUE(second.is_null());
    EXPECT_EQ(alive, 1);
  }
  // `second` was released by hand and `third` by the end of the scope, so 2 extra owners have gone
  // down to 0 while the object lives on.
  EXPECT_EQ(first.extra_owners(), 0u);
  EXPECT_EQ(alive, 1);
  first.Release();
  EXPECT_EQ(alive, 0);
  first.Release();  // a null holder releases nothing
  EXPECT_EQ(alive, 0);
}

TEST(CountedHolderTest, ResetReleasesTheOldObjectAndEmptyHoldersOwnABlock) {
  int alive = 0;
  auto holder = CountedHolder<CountedObject>::Make(new CountedObject(&alive));
  CountedHolder<CountedObject> other = holder;
  // Reset detaches only this holder. The other owner keeps the old object, so two objects are
  // alive afterwards.
  ASSERT_EQ(holder.Reset(new CountedObject(&alive)), 0);
  EXPECT_EQ(alive, 2);  // `other` still holds the first object
  EXPECT_NE(holder.get(), other.get());
  other.Release();
  EXPECT_EQ(alive, 1);

  // There are two empty states: MakeEmpty tests false yet is not null, while a default-constructed
  // holder is null.
  auto empty = CountedHolder<CountedObject>::MakeEmpty();
  EXPECT_FALSE(empty);
  EXPECT_FALSE(empty.is_null());
  EXPECT_TRUE(CountedHolder<CountedObject>().is_null());
  EXPECT_EQ(sizeof(CountedHolder<CountedObject>), 16u);
}

class ChainedHashTableTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(table_.Initialise(), 0); }
  CountedHolder<CountedObject> Holder() {
    return CountedHolder<CountedObject>::Make(new CountedObject(&alive_));
  }

  // Declared before the table so that it is destroyed after it; objects released by the table's
  // destructor still write to this counter.
  int alive_ = 0;
  ChainedHashTable<CountedObject> table_;
};

TEST_F(ChainedHashTableTest, KeysThatDifferAboveTheLow32BitsShareABucketAndAreBothFound) {
  const uint64_t low = 0x0000'0000'0000'0007ull;
  const uint64_t high = 0x1234'5678'0000'0007ull;
  ChainedHashTable<CountedObject>::Item* item = nullptr;
  auto a = Holder();
  auto b = Holder();
  // FindOrInsert returns 0 when it adds the key and 1 when the key is already there. In both cases
  // `item` is the key's item.
  ASSERT_EQ(table_.FindOrInsert(low, a, &item), 0);
  ASSERT_EQ(table_.FindOrInsert(high, b, &item), 0);
  EXPECT_EQ(item->key(), high);
  ASSERT_NE(table_.Find(low), nullptr);
  EXPECT_EQ(table_.Find(low)->value().get(), a.get());
  EXPECT_EQ(table_.Find(high)->value().get(), b.get());
  // One bucket: the low key's item is followed by the high key's at the bucket's end.
  EXPECT_EQ(table_.Find(low)->next(), table_.Find(high));

  // A present key keeps its item and its holder.
  EXPECT_EQ(table_.FindOrInsert(high, a, &item), 1);
  EXPECT_EQ(item->value().get(), b.get());
  EXPECT_EQ(table_.size(), 2u);
}

TEST_F(ChainedHashTableTest, EraseMovesTheHolderOutAndClearReleasesTheRest) {
  ChainedHashTable<CountedObject>::Item* item = nullptr;
  // The keys are 0, 3, ... 1497, which makes 500 items. The temporary holder dies after each call,
  // so the table's own share keeps the object alive.
  for (uint64_t key = 0; key < 1500; key += 3)
    ASSERT_EQ(table_.FindOrInsert(key, Holder(), &item), 0);
  EXPECT_EQ(alive_, 500);

  CountedHolder<CountedObject> out;
  ASSERT_EQ(table_.Erase(30, &out), 0);
  EXPECT_TRUE(out);
  EXPECT_EQ(table_.size(), 499u);
  errno = 0;
  // A failed Erase leaves `out` as it was: the object taken out by the first call is still counted
  // after Clear.
  EXPECT_EQ(table_.Erase(30, &out), -1);
  EXPECT_EQ(errno, errno_value::kNoEntry);
  EXPECT_EQ(table_.Find(31), nullptr);
  EXPECT_EQ(errno, errno_value::kNoEntry);

  std::set<uint64_t> seen;
  int32_t cursor = -1;
  // A null item starts the walk and each item found is handed back to reach the next. The set's
  // insert fails if a key is visited twice.
  for (auto* at = table_.Next(cursor, nullptr); at != nullptr; at = table_.Next(cursor, at)) {
    EXPECT_TRUE(seen.insert(at->key()).second) << at->key();
  }
  EXPECT_EQ(seen.size(), 499u);
  EXPECT_EQ(seen.count(30), 0u);

  table_.Clear();
  EXPECT_EQ(table_.size(), 0u);
  EXPECT_EQ(alive_, 1);  // only the erased holder is left
  out.Release();
  EXPECT_EQ(alive_, 0);
}

struct AddressAndIndex {
  uint64_t address;
  uint64_t index;
};

TEST(GrowableArrayGrowthTest, SixteenByteItemsStartAtSixtyFourBytesAndGrowAtTheFifth) {
  GrowableArray<AddressAndIndex> array;
  ASSERT_TRUE(array.Append({1, 1}));
  EXPECT_EQ(array.capacity_bytes(), 64u);
  for (uint64_t i = 2; i <= 4; ++i) ASSERT_TRUE(array.Append({i, i}));
  EXPECT_EQ(array.capacity_bytes(), 64u);
  ASSERT_TRUE(array.Append({5, 5}));
  EXPECT_EQ(array.capacity_bytes(), 128u);
  EXPECT_EQ(array[4].address, 5u);

  errno = 0;
  // Five items have indexes 0 to 4, so 5 is refused and nothing changes.
  EXPECT_FALSE(array.Remove(5));
  EXPECT_EQ(errno, errno_value::kInvalid);
  EXPECT_EQ(array.size(), 5u);
  EXPECT_FALSE(array.RemoveRange(3, 6));
  EXPECT_EQ(array.size(), 5u);
  // The end is exclusive: items 1 and 2 go, leaving addresses 1, 4 and 5.
  ASSERT_TRUE(array.RemoveRange(1, 3));
  ASSERT_EQ(array.size(), 3u);
  EXPECT_EQ(array[1].address, 4u);
}

TEST(GrowableArrayGrowthTest, HoldersAreReleasedWhenErasedResizedAndDestroyed) {
  int alive = 0;
  {
    GrowableArray<CountedHolder<CountedObject>> array;
    // Inserting at the front shifts every holder already stored, so a shift that lost or doubled
    // an owner would change the count.
    for (int i = 0; i < 40; ++i) {
      ASSERT_TRUE(array.Insert(0, CountedHolder<CountedObject>::Make(new CountedObject(&alive))));
    }
    EXPECT_EQ(alive, 40);
    CountedHolder<CountedObject> kept = array[10];
    ASSERT_TRUE(array.Remove(10));
    EXPECT_EQ(alive, 40);  // `kept` still holds it
    kept.Release();
    EXPECT_EQ(alive, 39);
    ASSERT_TRUE(array.Resize(20));
    EXPECT_EQ(alive, 20);
    // The five added places hold null holders, so the number of live objects stays at 20.
    ASSERT_TRUE(array.Resize(25));
    EXPECT_TRUE(array[24].is_null());
    ASSERT_TRUE(array.Reserve(1000));
    EXPECT_EQ(alive, 20);  // moving to new storage keeps every object
    EXPECT_TRUE(array[0]);
  }
  EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace duplane
