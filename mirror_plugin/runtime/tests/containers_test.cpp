/*
 * Tests the text type, the intrusive list and the hash table built from such lists. List items
 * report their ids to a vector when they are destroyed, which lets the tests check both the order
 * of a list and who deleted what. The list fixture installs a capturing logger, because misuse of
 * a list shows up as a logged assertion while execution goes on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mirror_plugin/runtime/fn_common.h"
#include "mirror_plugin/runtime/string_buf.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"

namespace duplane {
namespace {

using testing::CaptureLogger;
using testing::ScopedServiceLogger;

TEST(StringBufTest, EmptyTextsOwnNoMemory) {
  const StringBuf from_null(nullptr);
  const StringBuf from_empty("");
  const StringBuf joined(nullptr, nullptr);
  // Goes through pointers so that the constructed objects themselves are examined, not copies of
  // them.
  for (const StringBuf* text : {&from_null, &from_empty, &joined}) {
    EXPECT_TRUE(text->empty());
    EXPECT_FALSE(text->OwnsMemory());
    EXPECT_STREQ(text->c_str(), "");
  }
}

TEST(StringBufTest, CopiesJoinsAssignsAndMoves) {
  StringBuf text("abc");
  StringBuf joined("abc", "def");
  EXPECT_STREQ(joined.c_str(), "abcdef");
  EXPECT_EQ(joined.length(), 6);
  EXPECT_STREQ(StringBuf(nullptr, "def").c_str(), "def");

  const char* own = text.c_str();
  text.Assign(own);
  // The unchanged address shows that assigning a text to itself returned early instead of copying.
  EXPECT_EQ(text.c_str(), own);
  EXPECT_STREQ(text.c_str(), "abc");

  StringBuf copy(text);
  // A copy has its own heap block, so either text can be freed without harming the other.
  EXPECT_NE(copy.c_str(), text.c_str());
  EXPECT_STREQ(copy.c_str(), "abc");

  StringBuf moved(std::move(copy));
  EXPECT_STREQ(moved.c_str(), "abc");
  EXPECT_TRUE(copy.empty());
  EXPECT_FALSE(copy.OwnsMemory());

  // A text taken from inside the old one survives the replacement.
  StringBuf tail("prefix-tail");
  // The argument points seven characters into the block being replaced, right behind "prefix-".
  // Assign has to copy it before freeing that block.
  tail.Assign(tail.c_str() + 7);
  EXPECT_STREQ(tail.c_str(), "tail");

  tail.Assign(nullptr);
  EXPECT_TRUE(tail.empty());
  tail.Free();
  EXPECT_FALSE(tail.OwnsMemory());
}

// Appends its id to `deleted` on destruction; the vector must outlive the item.
class Tracked final : public IntrusiveListItem {
 public:
  Tracked(int id, std::vector<int>* deleted) : id(id), deleted_(deleted) {}
  ~Tracked() override { deleted_->push_back(id); }
  int id;

 private:
  std::vector<int>* deleted_;
};

// Walks from begin() to the end marker. The unchecked cast requires that the list hold Tracked
// items and nothing else.
std::vector<int> Ids(const IntrusiveList& list) {
  std::vector<int> ids;
  for (IntrusiveListItem* item = list.begin(); item != list.end(); item = item->next()) {
    ids.push_back(static_cast<Tracked*>(item)->id);
  }
  return ids;
}

class IntrusiveListTest : public ::testing::Test {
 protected:
  CaptureLogger logger_;
  // Declared after logger_ and thus destroyed before it, so the service logger is switched back
  // while the captured one still exists.
  ScopedServiceLogger installed_{&logger_};
  std::vector<int> deleted_;
};

TEST_F(IntrusiveListTest, InsertsAtBothEndsAndAroundItems) {
  IntrusiveList list;
  auto* two = new Tracked(2, &deleted_);
  list.push_back(two);
  // The list itself serves as the position before the first item, so inserting after it puts 1 in
  // front of 2.
  list.insert_after(&list, new Tracked(1, &deleted_));
  list.push_back(new Tracked(4, &deleted_));
  // insert places the new item before the given one: two->next() is 4, so 3 lands between them.
  list.insert(two->next(), new Tracked(3, &deleted_));
  EXPECT_EQ(Ids(list), (std::vector<int>{1, 2, 3, 4}));

  // pop_front unlinks the item and leaves its deletion to the caller; clear() deletes those still
  // linked. That is why the ids arrive as 1, then 2, 3, 4.
  IntrusiveListItem* first = list.pop_front();
  EXPECT_TRUE(first->isEmpty());
  delete first;
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.pop_front(), nullptr);
  EXPECT_EQ(deleted_, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(logger_.lines().empty());
}

TEST_F(IntrusiveListTest, AnItemStillInAListIsNotLinkedIntoAnother) {
  IntrusiveList first;
  IntrusiveList second;
  auto* item = new Tracked(7, &deleted_);
  first.push_back(item);
  first.push_back(new Tracked(8, &deleted_));
  // The item is still linked into `first`, so this call logs an assertion and changes neither
  // list. The null item in the next call is refused in the same way.
  second.push_back(item);
  second.insert(&second, nullptr);
  EXPECT_EQ(Ids(first), (std::vector<int>{7, 8}));
  EXPECT_TRUE(second.empty());
  const auto messages = logger_.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("(item->isEmpty())"), std::string::npos);
  EXPECT_NE(messages[1].find("(item)"), std::string::npos);
}

TEST_F(IntrusiveListTest, DestroyingALinkedItemUnlinksIt) {
  IntrusiveList list;
  auto* doomed = new Tracked(1, &deleted_);
  list.push_back(doomed);
  list.push_back(new Tracked(2, &deleted_));
  // Deleting a linked item logs one assertion but still unlinks it, so the list can be walked
  // afterwards without touching freed memory.
  delete doomed;
  EXPECT_EQ(Ids(list), (std::vector<int>{2}));
  ASSERT_EQ(logger_.Messages().size(), 1u);
  EXPECT_NE(logger_.Messages()[0].find("(isEmpty())"), std::string::npos);
}

TEST_F(IntrusiveListTest, ListsNestAndNamedItemsCarryTheirText) {
  auto outer = std::make_unique<IntrusiveList>();
  auto* inner = new NestedIntrusiveList();
  inner->list.push_back(new Tracked(5, &deleted_));
  outer->push_back(inner);
  outer->push_back(new NamedListItem("iqn.2026-12.local.lumivane:a"));
  // The named item was pushed right behind `inner`, so inner->next() reaches it and the cast is
  // valid.
  EXPECT_STREQ(static_cast<NamedListItem*>(inner->next())->name().c_str(),
               "iqn.2026-12.local.lumivane:a");
  // Destroying the outer list deletes the nested one, which in turn deletes its own item 5.
  outer.reset();
  EXPECT_EQ(deleted_, (std::vector<int>{5}));
}

TEST_F(IntrusiveListTest, HashTableIteratesEveryItemOnceAndClears) {
  HashTable table;
  int32_t cursor = -1;
  // A table without buckets has to end the walk at once rather than read through the null pointer.
  EXPECT_EQ(HashTable::Next(cursor, table, nullptr), nullptr);  // no buckets yet
  ASSERT_EQ(table.Create(), 0);
  EXPECT_EQ(table.bucket_count, 512u);
  cursor = -1;
  EXPECT_EQ(HashTable::Next(cursor, table, table.buckets), nullptr);

  for (int key : {3, 515, 511, 0, 1027}) {
    // The item goes straight into the bucket's list, so the test keeps item_count itself.
    table.BucketFor(key).push_back(new Tracked(key, &deleted_));
    ++table.item_count;
  }
  std::vector<int> seen;
  cursor = -1;
  // A walk starts with cursor -1 and the bucket array as the item, then continues from the item
  // returned last.
  for (IntrusiveListItem* item = HashTable::Next(cursor, table, table.buckets); item != nullptr;
       item = HashTable::Next(cursor, table, item)) {
    seen.push_back(static_cast<Tracked*>(item)->id);
  }
  // With 512 buckets, 3, 515 and 1027 share bucket 3 (515 - 512 and 1027 - 1024) and keep their
  // insertion order; 0 comes before them and 511 is in the last bucket.
  EXPECT_EQ(seen, (std::vector<int>{0, 3, 515, 1027, 511}));
  EXPECT_EQ(table.Clear(), 0);
  EXPECT_EQ(table.item_count, 0u);
  EXPECT_EQ(deleted_.size(), 5u);
  table.Destroy();
  EXPECT_EQ(table.buckets, nullptr);
  EXPECT_EQ(table.bucket_count, 0u);
}

}  // namespace
}  // namespace duplane
