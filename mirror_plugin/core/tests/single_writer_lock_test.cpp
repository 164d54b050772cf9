/*
 * Drives the distributed single-writer, multi-reader lock through loopback nodes that stand for
 * partners in one process. The tests enter and leave as reader or writer, or push a partner's
 * enter and leave commands straight into a node's lock. A manual clock replaces real time: it
 * moves only when a test advances it, and it reports how many threads are blocked, so a test can
 * prove that a thread waits without sleeping. Threads that are expected to block run beside the
 * test's thread, which then makes the call that should free them and joins them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "mirror_plugin/core/distributed_single_writer_lock.h"
#include "mirror_plugin/core/distributed_backoff.h"
#include "mirror_plugin/core/tests/loopback_sharers.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"
#include "platform/os/waitable.h"

namespace duplane {
namespace {

using testing::WriterNodes;

constexpr uint32_t kEnterWriter = DIST_SW_LOCAL_MR_COMMAND_ID_ENTER_WRITER;
constexpr uint32_t kLeaveWriter = DIST_SW_LOCAL_MR_COMMAND_ID_LEAVE_WRITER;

// A thread that reads once: enters as reader, then leaves.
uint32_t ReadOnce(CDistributedSingleWriterLocalMultiReader& lock) {
  lock.EnterReader();
  lock.LeaveReader();
  return 0;
}

// All steps act on one lock, so each answer depends on the state the earlier steps left, and a
// step cannot be moved alone.
TEST(SingleWriterLockTest, TheReceiverAnswersByOwnerAndAge) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  WriterNodes nodes(3, kSingleWriterPartners);
  const uint32_t a = WriterNodes::SharerOf(0);
  const uint32_t c = WriterNodes::SharerOf(2);
  struct Step {
    uint64_t advance;  // milliseconds the clock moves first
    uint32_t sender;
    uint32_t command;
    uint32_t answer;
  };
  // A enters at 0 ms. At 30000 ms its lock is exactly as old as the limit and C is still refused;
  // one millisecond later, at 30001, the age exceeds the limit and C takes over. A's late leave
  // must then be refused, or it would free a lock that C holds.
  const Step steps[] = {
      {0, 0xE0, kEnterWriter, kDistributedRefused},  // not registered
      {0, a, kLeaveWriter, kDistributedRefused},     // not locked
      {0, a, kEnterWriter, kDistributedAccepted},
      {0, a, kEnterWriter, kDistributedRefused},     // the owner's second ENTER_WRITER
      {0, c, kLeaveWriter, kDistributedRefused},     // not the owner
      {kDistributedLockTimeoutMs, c, kEnterWriter, kDistributedRefused},  // not older than 30 s
      {1, c, kEnterWriter, kDistributedAccepted},    // A's lock expired: dropped for C
      {0, a, kLeaveWriter, kDistributedRefused},     // A no longer owns it
      {0, c, 7, kDistributedRefused},                // unknown command
      {0, c, kLeaveWriter, kDistributedAccepted},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    clock.Advance(s.advance);
    EXPECT_EQ(nodes[1].PushCommandFromSharer(s.sender, s.command), s.answer) << "step " << i;
  }
  // C's leave opened the gate that A's lock closed.
  os::Thread reader;
  ASSERT_EQ(reader.Start([&] { return ReadOnce(nodes[1]); }), os::kErrorSuccess);
  // False means the reader ended before any thread was seen blocked, which is the wanted outcome
  // here; the other tests want true.
  EXPECT_FALSE(clock.AwaitBlockedWaitersUnless(1, reader)) << "the reader gate stayed closed";
  reader.Join(os::kInfinite);
}

// With a reader inside, a writer (this node's or a partner's) waits for it; readers that come
// meanwhile wait at the gate until the writer leaves.
TEST(SingleWriterLockTest, AWriterWaitsForReadersAndNewReadersWaitForTheWriter) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  WriterNodes nodes(2, kSingleWriterAlua);
  CDistributedSingleWriterLocalMultiReader& b = nodes[1];
  for (bool partner_writes : {false, true}) {
    SCOPED_TRACE(partner_writes ? "the partner writes" : "this node writes");
    // The test's own thread is the reader inside, so the writer needs a thread of its own to wait
    // on.
    b.EnterReader();
    os::Event release(os::EventReset::kManual, false);
    std::atomic<bool> writing{false};
    os::Thread writer;
    ASSERT_EQ(writer.Start([&] {
      if (partner_writes) {
        if (b.PushCommandFromSharer(WriterNodes::SharerOf(0), kEnterWriter) != kDistributedAccepted) {
          // The returns of this lambda must all have one type, hence the unsigned literals beside
          // the command's unsigned answer.
          return 1u;
        }
      } else {
        b.EnterWriter();
      }
      writing = true;
      // Keeps the lock held until the test has looked at the late reader; otherwise the writer
      // could leave before that check.
      os::WaitForOne(release, os::kInfinite);
      if (partner_writes) return b.PushCommandFromSharer(WriterNodes::SharerOf(0), kLeaveWriter);
      b.LeaveWriter();
      return 0u;
    }), os::kErrorSuccess);
    // One blocked thread is the writer waiting for the reader; the later count of two adds the
    // late reader at the gate.
    ASSERT_TRUE(clock.AwaitBlockedWaitersUnless(1, writer)) << "the writer did not wait";
    EXPECT_FALSE(writing.load());
    std::atomic<bool> read{false};
    os::Thread late_reader;
    ASSERT_EQ(late_reader.Start([&] {
      ReadOnce(b);
      read = true;
      return 0u;
    }), os::kErrorSuccess);
    ASSERT_TRUE(clock.AwaitBlockedWaitersUnless(2, late_reader)) << "a reader passed the gate";
    // The last reader inside leaves, which lets the writer in but not the late reader, although
    // both were waiting.
    b.LeaveReader();
    // The writer is in; the late reader still waits for it.
    ASSERT_TRUE(Eventually([&] { return writing.load(); }));
    EXPECT_FALSE(read.load());
    release.Set();
    ASSERT_EQ(late_reader.Join(os::kInfinite), os::kWaitObject0);
    ASSERT_EQ(writer.Join(os::kInfinite), os::kWaitObject0);
    // For the partner the exit code is the answer to its leave command, so this also checks that
    // the leave was accepted.
    EXPECT_EQ(writer.ExitCode(), partner_writes ? kDistributedAccepted : 0u);
    EXPECT_TRUE(read.load());
  }
}

TEST(SingleWriterLockTest, AWriterHoldsEveryNodeAndIsLeftEverywhere) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  WriterNodes nodes(3, kSingleWriterPartners);
  // An invalid link makes A's writer pass C over: it sends C no command and still enters with B
  // alone.
  nodes.link(0, 2).valid = false;
  nodes[0].EnterWriter();
  EXPECT_EQ(nodes.link(0, 1).Sent(kEnterWriter), 1);
  EXPECT_EQ(nodes.link(0, 2).Sent(kEnterWriter), 0);
  os::Thread reader;
  ASSERT_EQ(reader.Start([&] { return ReadOnce(nodes[1]); }), os::kErrorSuccess);
  // The reader on B blocks although nobody on B writes: A's enter command closed B's gate.
  ASSERT_TRUE(clock.AwaitBlockedWaitersUnless(1, reader));
  // Passed over, C still lets its readers in and accepts another writer.
  EXPECT_EQ(nodes[2].PushCommandFromSharer(WriterNodes::SharerOf(1), kEnterWriter),
            kDistributedAccepted);
  EXPECT_EQ(nodes[2].PushCommandFromSharer(WriterNodes::SharerOf(1), kLeaveWriter),
            kDistributedAccepted);
  nodes[0].LeaveWriter();
  EXPECT_EQ(nodes.link(0, 1).Sent(kLeaveWriter), 1);
  ASSERT_EQ(reader.Join(os::kInfinite), os::kWaitObject0);
  // A partner without a lock of this id takes no part.
  CDistributedSingleWriterLocalMultiReader alone(kSingleWriterPartners, DistributedSharerId(1));
  // The null stands where the partner's lock would be. The writer asks this partner once, enters
  // without it and sends it no leave, since nothing was locked there.
  testing::LoopbackWriterSharer unmapped(DistributedSharerId(2), DistributedSharerId(1), nullptr);
  alone.RegisterDistSharer(&unmapped);
  alone.EnterWriter();
  alone.LeaveWriter();
  EXPECT_EQ(unmapped.Sent(kEnterWriter), 1);
  EXPECT_EQ(unmapped.Sent(kLeaveWriter), 0);
}

TEST(SingleWriterLockTest, UnregisteringTheOwningPartnerLetsLocalReadersIn) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  WriterNodes nodes(2, kSingleWriterPartners);
  ASSERT_EQ(nodes[1].PushCommandFromSharer(WriterNodes::SharerOf(0), kEnterWriter),
            kDistributedAccepted);
  os::Thread reader;
  ASSERT_EQ(reader.Start([&] { return ReadOnce(nodes[1]); }), os::kErrorSuccess);
  ASSERT_TRUE(clock.AwaitBlockedWaitersUnless(1, reader));
  // The clock has not moved since the partner entered, so the reader is freed by the unregistering
  // and not by the lock's expiry.
  nodes[1].UnregisterDistSharer(&nodes.link(1, 0));
  ASSERT_EQ(reader.Join(os::kInfinite), os::kWaitObject0);
  // And the lock is free for this node's writer.
  nodes[1].EnterWriter();
  nodes[1].LeaveWriter();
}

TEST(SingleWriterLockTest, TheDestructorWaitsForTheReaders) {
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  auto lock = std::make_unique<CDistributedSingleWriterLocalMultiReader>(kSingleWriterAlua,
                                                                         DistributedSharerId(2));
  lock->EnterReader();
  // A reset empties the smart pointer before it runs the destructor, so the reader inside needs
  // this raw pointer to leave. The object stays alive until then because its destructor is waiting
  // for that very reader.
  CDistributedSingleWriterLocalMultiReader* held = lock.get();
  os::Thread destroyer;
  ASSERT_EQ(destroyer.Start([&] {
    lock.reset();
    return 0u;
  }), os::kErrorSuccess);
  ASSERT_TRUE(clock.AwaitBlockedWaitersUnless(1, destroyer)) << "destroyed with a reader inside";
  held->LeaveReader();
  ASSERT_EQ(destroyer.Join(os::kInfinite), os::kWaitObject0);
  EXPECT_EQ(lock, nullptr);
}

}  // namespace
}  // namespace duplane
