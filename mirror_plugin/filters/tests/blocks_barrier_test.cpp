/*
 * Checks when an entry into the block range barrier has to wait for another one, and which entry a
 * leave removes. One entry is made on the test's thread and the competing one on a second thread,
 * because a conflicting entry blocks its caller. A manual clock stands in for real time, so the
 * barrier's polling sleep can be seen and stepped without real delays. Each helper run uses a
 * fresh barrier, and the second thread is joined before the locals it refers to go away.
 */
#include <gtest/gtest.h>

#include "mirror_plugin/filters/blocks_barrier.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"

namespace duplane {
namespace {

struct Entry {
  uint64_t start;
  uint32_t length;
  bool serialize;
};

// Enters `second` on a thread of its own while `first` is inside: whether it had to wait, and
// that it gets in once `first` has left.
bool SecondWaitsForFirst(const Entry& first, const Entry& second) {
  os::ManualClock clock;
  os::ScopedClockOverride use_clock(clock);
  CBlocksBarrier barrier;
  // The barrier is given the addresses, so the two equal values still make two different
  // identities.
  const int first_id = 0, second_id = 0;
  // The barrier is empty here, so this entry cannot block the test's own thread.
  barrier.EnterBarrier(&first_id, first.start, first.length, first.serialize, false);
  os::Event entered(os::EventReset::kManual, false);
  os::Thread thread;
  EXPECT_EQ(thread.Start([&] {
    barrier.EnterBarrier(&second_id, second.start, second.length, second.serialize, true);
    entered.Set();
    return 0u;
  }),
            os::kErrorSuccess);
  // True means the second thread went to sleep inside the barrier, false that it got in first. One
  // of the two must happen, so this cannot hang on either outcome.
  const bool waited = clock.AwaitSleepersUnless(1, entered);
  if (waited) {
    clock.Advance(50);  // polls again and still conflicts
    clock.AwaitSleepers(1);
    EXPECT_FALSE(entered.IsSet());
    barrier.LeaveBarrier(&first_id);
    // Leaving alone does not wake the sleeper; time has to move on for its next poll to find the
    // range free.
    clock.Advance(50);
  }
  EXPECT_EQ(thread.Join(os::kInfinite), os::kWaitObject0);
  EXPECT_TRUE(entered.IsSet());
  return waited;
}

// Ranges are half-open: 100 with length 28 ends before 128, so a start of 127 conflicts and 128
// does not. Length 0 depends on the role: inside at 10 it holds nobody back, while a newcomer at
// 101 waits for 100 to 127.
TEST(BlocksBarrier, OnlyASerialisedEntryMakesAnIntersectingOneWait) {
  const struct {
    const char* what;
    Entry first, second;
    bool waits;
  } cases[] = {
      {"two shared entries of one range", {0, 100, false}, {0, 100, false}, false},
      {"a serialised entry behind a shared one", {0, 100, false}, {50, 100, true}, true},
      {"a shared entry behind a serialised one", {100, 28, true}, {120, 8, false}, true},
      {"two serialised entries", {100, 28, true}, {127, 1, true}, true},
      {"ranges that only touch", {100, 28, true}, {0, 100, false}, false},
      {"touching from the other side", {100, 28, true}, {128, 4, true}, false},
      {"an entry of length 0 inside never holds one back", {10, 0, true}, {0, 100, true}, false},
      {"a zero-length entry past another's first block", {100, 28, true}, {101, 0, false}, true},
      {"a zero-length entry at another's first block", {100, 28, true}, {100, 0, false}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SecondWaitsForFirst(c.first, c.second), c.waits);
  }
}

TEST(BlocksBarrier, AnIdentityEnteredTwiceLeavesOnceForEachEntryEarliestFirst) {
  CBlocksBarrier barrier;
  const int task = 0, other = 0;
  barrier.EnterBarrier(&task, 0, 8, false, false);
  barrier.EnterBarrier(&task, 100, 8, true, false);  // its own earlier entry does not hold it
  EXPECT_EQ(barrier.size(), 2u);
  barrier.LeaveBarrier(&other);  // never entered: harmless
  EXPECT_EQ(barrier.size(), 2u);
  barrier.LeaveBarrier(&task);  // the shared one at 0 goes first
  os::ManualClock clock;
  os::ScopedClockOverride use_clock(clock);
  os::Event entered(os::EventReset::kManual, false);
  os::Thread thread;
  ASSERT_EQ(thread.Start([&] {
    // A serialised entry would wait for any intersecting entry still inside, so getting in at once
    // proves that the leave removed the entry at 0 and not the one at 100.
    barrier.EnterBarrier(&other, 0, 8, true, false);
    entered.Set();
    return 0u;
  }),
            os::kErrorSuccess);
  EXPECT_FALSE(clock.AwaitSleepersUnless(1, entered));  // range 0 is free again
  ASSERT_EQ(thread.Join(os::kInfinite), os::kWaitObject0);
  barrier.LeaveBarrier(&task);
  barrier.LeaveBarrier(&other);
  EXPECT_EQ(barrier.size(), 0u);
}

}  // namespace
}  // namespace duplane
