// The refresh lock on a manual clock, so that its 100 ms polls move only when the test moves
// time: readers share it, a writer closes it to new readers and waits for those inside, and a
// leave without an enter changes nothing.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "cim_provider/core/refresh_lock.h"
#include "platform/os/clock.h"

namespace cimple {
namespace {

class RefreshLockTest : public ::testing::Test {
 protected:
  os::ManualClock clock_;
  os::ScopedClockOverride override_{clock_};
  RefreshLock lock_;
};

TEST_F(RefreshLockTest, AReaderArrivingWhileAWriterWaitsIsHeldUntilTheWriterIsDone) {
  lock_.EnterRead();  // a reader inside
  std::promise<void> writer_in, writer_done;
  std::atomic<bool> writing{false}, reading{false};
  std::thread writer([&] {
    lock_.EnterWrite();
    writing = true;
    writer_in.set_value();
    writer_done.get_future().wait();
    writing = false;
    lock_.LeaveWrite();
  });
  clock_.AwaitBlockedWaiters(1);  // the writer polls for the reader inside to leave
  std::thread reader([&] {
    lock_.EnterRead();
    EXPECT_FALSE(writing) << "a reader went in beside the writer";
    reading = true;
    lock_.LeaveRead();
  });
  clock_.AwaitBlockedWaiters(2);  // and the second reader polls for the writer
  EXPECT_FALSE(reading) << "the second reader went in while the writer waited";

  lock_.LeaveRead();
  clock_.Advance(100);
  writer_in.get_future().wait();
  clock_.AwaitBlockedWaiters(1);  // the second reader still polls
  EXPECT_FALSE(reading) << "the second reader went in while the writer held the lock";
  writer_done.set_value();
  writer.join();
  clock_.Advance(100);
  reader.join();
  EXPECT_TRUE(reading);
}

TEST_F(RefreshLockTest, ReadersShareTheLock) {
  lock_.EnterRead();
  lock_.EnterRead();  // no wait: would block this thread on the manual clock for ever
  lock_.LeaveRead();
  lock_.LeaveRead();
  lock_.EnterWrite();
  lock_.LeaveWrite();
}

TEST_F(RefreshLockTest, LeavingAFreeLockLeavesItFree) {
  lock_.LeaveRead();
  lock_.LeaveWrite();
  // Free for a writer, then for a reader, without a single poll.
  lock_.EnterWrite();
  lock_.LeaveWrite();
  lock_.EnterRead();
  lock_.LeaveRead();
}

}  // namespace
}  // namespace cimple
