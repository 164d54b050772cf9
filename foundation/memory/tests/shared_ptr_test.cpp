#include "foundation/memory/shared_ptr.h"
#include "foundation/memory/tread_safe_shared_ptr.h"
#include "foundation/memory/tests/declared_only_holder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Defined here only: the holder that lets go of it last does not see this.
struct DeclaredOnly {
  explicit DeclaredOnly(std::atomic<int>* deletions) : deletions(deletions) {}
  ~DeclaredOnly() { ++*deletions; }
  std::atomic<int>* deletions;
};

namespace {

// Counts how often objects of this kind are destroyed, so a test can see exactly when (and how
// often) the last holder deleted one. The count is atomic: the last holder may be on any thread.
struct Tracked {
  explicit Tracked(std::atomic<int>* deletions) : deletions(deletions) {}
  ~Tracked() { ++*deletions; }
  std::atomic<int>* deletions;
};

// The last release, in code that only declares the type, still runs the object's destructor:
// the deletion was made where the object was handed over.
TEST(SharedPtrTest, TheLastReleaseWhereTheTypeIsOnlyDeclaredStillDestroysTheObject) {
  std::atomic<int> deletions{0};
  SharedPtr<DeclaredOnly> held(new DeclaredOnly(&deletions));
  ReleaseWhereOnlyDeclared(held);
  EXPECT_EQ(held.Get(), nullptr);
  EXPECT_EQ(deletions.load(), 1);
}

TEST(SharedPtrTest, EmptyPointersStayEmptyThroughCopiesAndAssignments) {
  SharedPtr<Tracked> fromNull(nullptr);
  SharedPtr<Tracked> copy(fromNull);
  SharedPtr<Tracked> assigned;
  assigned = copy;
  EXPECT_EQ(fromNull.Get(), nullptr);
  EXPECT_EQ(copy.Get(), nullptr);
  EXPECT_EQ(assigned.Get(), nullptr);
}

TEST(SharedPtrTest, LastOfThreeCopiesDeletesTheObjectOnce) {
  std::atomic<int> deletions{0};
  auto* object = new Tracked(&deletions);
  SharedPtr<Tracked> first(object);
  SharedPtr<Tracked> second(first);
  SharedPtr<Tracked> third;
  third = second;
  EXPECT_EQ(third.Get(), object);

  first.Release();
  second.Release();
  EXPECT_EQ(deletions.load(), 0);
  EXPECT_EQ(first.Get(), nullptr);
  third.Release();
  EXPECT_EQ(deletions.load(), 1);
  third.Release();
  EXPECT_EQ(deletions.load(), 1);
}

TEST(SharedPtrTest, ResetWithTheHeldObjectKeepsTheCount) {
  std::atomic<int> deletions{0};
  auto* object = new Tracked(&deletions);
  SharedPtr<Tracked> holder(object);
  holder.Reset(object);
  {
    SharedPtr<Tracked> copy(holder);
  }
  // Had the reset counted again, the copy's release would not have been the second-to-last.
  EXPECT_EQ(deletions.load(), 0);
  holder.Reset(nullptr);
  EXPECT_EQ(deletions.load(), 1);
  EXPECT_EQ(holder.Get(), nullptr);
}

TEST(SharedPtrTest, AssigningTheSameObjectChangesNothing) {
  std::atomic<int> deletions{0};
  SharedPtr<Tracked> holder(new Tracked(&deletions));
  SharedPtr<Tracked> copy(holder);
  SharedPtr<Tracked>& alias = holder;
  holder = alias;
  holder = copy;
  copy.Release();
  EXPECT_EQ(deletions.load(), 0);
  holder.Release();
  EXPECT_EQ(deletions.load(), 1);
}

TEST(SharedPtrTest, AssigningAnotherObjectReleasesTheOldOne) {
  std::atomic<int> oldDeletions{0};
  std::atomic<int> newDeletions{0};
  SharedPtr<Tracked> holder(new Tracked(&oldDeletions));
  SharedPtr<Tracked> other(new Tracked(&newDeletions));
  holder = other;
  EXPECT_EQ(oldDeletions.load(), 1);
  EXPECT_EQ(newDeletions.load(), 0);
  EXPECT_EQ(holder.Get(), other.Get());
}

// Copies of one family handed between threads: every copy made and dropped concurrently must
// leave the count exact, so the object dies once, after the last copy.
TEST(SharedPtrTest, CopiesOnManyThreadsDeleteTheObjectExactlyOnce) {
  std::atomic<int> deletions{0};
  SharedPtr<Tracked> original(new Tracked(&deletions));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([copy = original] {
      for (int i = 0; i < 20000; ++i) {
        SharedPtr<Tracked> inner(copy);
        SharedPtr<Tracked> assigned;
        assigned = inner;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(deletions.load(), 0);
  original.Release();
  EXPECT_EQ(deletions.load(), 1);
}

TEST(TreadSafeSharedPtrTest, ReaderCopyOutlivesAReset) {
  std::atomic<int> deletions{0};
  TreadSafeSharedPtr<Tracked> slot;
  slot = new Tracked(&deletions);
  TreadSafeSharedPtr<Tracked> reader(slot);
  slot.Reset(nullptr);
  EXPECT_EQ(deletions.load(), 0);
  EXPECT_EQ(slot.Get(), nullptr);
  EXPECT_NE(reader.Get(), nullptr);
  reader.Release();
  EXPECT_EQ(deletions.load(), 1);
}

// One slot that a writer keeps replacing while a reader keeps copying it: every copy must hold a
// live object and every object must be deleted exactly once.
TEST(TreadSafeSharedPtrTest, SlotSharedByAWriterAndAReaderStaysConsistent) {
  std::atomic<int> deletions{0};
  constexpr int kReplacements = 5000;
  TreadSafeSharedPtr<Tracked> slot(new Tracked(&deletions));
  std::thread writer([&] {
    for (int i = 0; i < kReplacements; ++i) slot = new Tracked(&deletions);
  });
  std::thread reader([&] {
    for (int i = 0; i < kReplacements; ++i) {
      TreadSafeSharedPtr<Tracked> copy(slot);
      ASSERT_NE(copy.Get(), nullptr);
      EXPECT_EQ(copy.Get()->deletions, &deletions);
    }
  });
  writer.join();
  reader.join();
  slot.Release();
  EXPECT_EQ(deletions.load(), kReplacements + 1);
}

}  // namespace
