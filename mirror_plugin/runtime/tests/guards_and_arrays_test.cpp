/*
 * Checks the string array, the scope guards, the owning-pointer helpers and the action lookup,
 * each in a test of its own with no shared state. Effects at scope end are made visible through
 * local counters and vectors that are declared outside the inner scope, so they outlive the guards
 * that write to them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mirror_plugin/runtime/available_actions.h"
#include "mirror_plugin/runtime/owned_pointers.h"
#include "mirror_plugin/runtime/scope_guard.h"
#include "mirror_plugin/runtime/string_buf_array.h"

namespace duplane {
namespace {

// Copies the array into standard strings so that a whole list is compared at once and a mismatch
// prints in full.
std::vector<std::string> Texts(const StringBufArray& array) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < array.count(); ++i) texts.emplace_back(array[i].c_str());
  return texts;
}

TEST(StringBufArray, OneTextResizeReserveAndSortUnique) {
  StringBufArray array("only");
  EXPECT_EQ(Texts(array), (std::vector<std::string>{"only"}));
  ASSERT_EQ(array.Resize(3), 0);
  EXPECT_EQ(Texts(array), (std::vector<std::string>{"only", "", ""}));
  array[1] = StringBuf("b");
  array[2] = StringBuf("c");
  // Shrinking drops the texts from the end, and the later Reserve raises the capacity without
  // changing the count.
  ASSERT_EQ(array.Resize(1), 0);
  EXPECT_EQ(Texts(array), (std::vector<std::string>{"only"}));
  ASSERT_EQ(array.Reserve(8), 0);
  EXPECT_GE(array.capacity(), 8u);
  EXPECT_EQ(array.count(), 1u);

  StringBufArray names;
  ASSERT_EQ(names.Resize(5), 0);
  const char* given[] = {"iqn.b", "iqn.a", "iqn.b", "IQN.a", "iqn.a"};
  for (size_t i = 0; i < 5; ++i) names[i] = StringBuf(given[i]);
  // Order and equality are case-sensitive. The five names shrink to three, and "IQN.a" comes first
  // because capital letters sort before small ones.
  names.SortUnique();
  EXPECT_EQ(Texts(names), (std::vector<std::string>{"IQN.a", "iqn.a", "iqn.b"}));
}

TEST(ScopeGuard, RunsOnceUnlessDismissed) {
  int runs = 0;
  {
    ScopeGuard guard([&runs] { ++runs; });
    ScopeGuard moved(std::move(guard));  // the action moves with it, and runs once
  }
  EXPECT_EQ(runs, 1);
  {
    ScopeGuard guard([&runs] { ++runs; });
    guard.Dismiss();
  }
  EXPECT_EQ(runs, 1);
  std::vector<int> freed;
  {
    // The argument 42 is kept with the action and passed to it when the guard ends.
    auto call = MakeCallGuard([&freed](int buffer) { freed.push_back(buffer); }, 42);
  }
  EXPECT_EQ(freed, (std::vector<int>{42}));
  std::string* owned = new std::string("xml");
  {
    // The guard takes the address of the pointer because it also sets the caller's variable to
    // null, so `owned` must outlive it.
    auto guard = MakeDeleteGuard(&owned);
  }
  EXPECT_EQ(owned, nullptr);
}

// Counts destructions rather than live objects, so a double delete would raise the number too far.
struct Counted {
  explicit Counted(int* destroyed) : destroyed_(destroyed) {}
  virtual ~Counted() { ++*destroyed_; }
  int* destroyed_;
};

TEST(OwnedPointers, DestroyReplaceAndRanges) {
  int destroyed = 0;
  Counted* object = new Counted(&destroyed);
  // Replacing a pointer with itself must not destroy the object, or the variable would be left
  // dangling.
  ReplaceOwned(object, object);
  EXPECT_EQ(destroyed, 0);
  ReplaceOwned(object, new Counted(&destroyed));
  EXPECT_EQ(destroyed, 1);
  DestroyOwned(object);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(destroyed, 2);
  std::vector<Counted*> range = {new Counted(&destroyed), new Counted(&destroyed)};
  // Each object is destroyed and its element set to null, but the vector keeps its two elements.
  DestroyEach(range.begin(), range.end());
  EXPECT_EQ(destroyed, 4);
  EXPECT_EQ(range, (std::vector<Counted*>{nullptr, nullptr}));
  int* plain = new int[4];
  FreeOwnedArray(plain);
  EXPECT_EQ(plain, nullptr);

  // The initialiser sets the first byte and zeroes the rest, so the arrays are equal until the
  // last byte is changed.
  uint8_t a[16] = {1}, b[16] = {1};
  EXPECT_FALSE(IdentifiersDiffer(a, b));
  b[15] = 2;  // the second half
  EXPECT_TRUE(IdentifiersDiffer(a, b));
}

TEST(AvailableActions, FindsTheFirstExactName) {
  std::vector<ActionRecord> records(4);
  records[0].name = "AddLunX";
  records[1].name = kActionAddLun;
  records[2].name = kActionAddLun;
  records[3].name = kActionRestoreNode;
  // Of the equal names at 1 and 2 the first wins. A name not in the list, or one in another case,
  // gives the end iterator.
  EXPECT_EQ(FindAction(records, kActionAddLun) - records.begin(), 1);
  EXPECT_EQ(FindAction(records, kActionRestoreNode) - records.begin(), 3);
  EXPECT_EQ(FindAction(records, "addlun"), records.end());
  EXPECT_EQ(FindAction(records, kActionReplicationManager), records.end());
}

}  // namespace
}  // namespace duplane
