#include "foundation/sync/critical_section.h"
#include "foundation/sync/critical_section_owner.h"
#include "foundation/sync/recursive_reader_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

// True when another thread cannot take the lock right now.
bool HeldElsewhere(CriticalSection& lock) {
  return std::async(std::launch::async, [&lock] {
           if (!lock.TryLock()) return true;
           lock.Unlock();
           return false;
         }).get();
}

TEST(CriticalSectionOwnerTest, HoldsTheLockForItsLifetimeAndNests) {
  CriticalSection lock;
  {
    CCriticalSectionOwner outer(&lock);
    {
      CCriticalSectionOwner inner(&lock);
      EXPECT_TRUE(HeldElsewhere(lock));
    }
    EXPECT_TRUE(HeldElsewhere(lock));
  }
  EXPECT_FALSE(HeldElsewhere(lock));
}

TEST(CriticalSectionOwnerTest, NullLockDoesNothing) {
  CCriticalSectionOwner guard(nullptr);
  SUCCEED();
}

TEST(RecursiveReaderLockTest, NestedReadOnOneThreadIsCountedOnce) {
  RecursiveReaderLock lock;
  EXPECT_TRUE(lock.EnterReader());
  EXPECT_FALSE(lock.EnterReader());
  EXPECT_EQ(lock.ReaderCount(), 1);
  lock.LeaveReader();
  EXPECT_EQ(lock.ReaderCount(), 0);
  EXPECT_TRUE(lock.EnterReader());
  lock.LeaveReader();
}

TEST(RecursiveReaderLockTest, ReadersOnSeveralThreadsReadAtOnce) {
  RecursiveReaderLock lock;
  ASSERT_TRUE(lock.EnterReader());
  EXPECT_TRUE(std::async(std::launch::async, [&lock] {
                const bool entered = lock.EnterReader();
                const int inside = lock.ReaderCount();
                if (entered) lock.LeaveReader();
                return entered && inside == 2;
              }).get());
  lock.LeaveReader();
}

// Each thread checks the lock's promise at the moment it gets in: the writer must find no reader
// inside, and the late reader must find that the writer has already left.
TEST(RecursiveReaderLockTest, WriterEntersOnlyAfterTheReadersHaveLeft) {
  RecursiveReaderLock lock;
  ASSERT_TRUE(lock.EnterReader());
  std::atomic<bool> readerLeft{false};
  std::promise<void> writerStarting;
  std::thread writer([&] {
    writerStarting.set_value();
    lock.EnterWriter();
    EXPECT_TRUE(readerLeft.load());
    EXPECT_EQ(lock.ReaderCount(), 0);
    lock.LeaveWriter();
  });
  writerStarting.get_future().wait();
  readerLeft = true;
  lock.LeaveReader();
  writer.join();
}

TEST(RecursiveReaderLockTest, ReaderArrivingWhileAWriterIsInsideWaitsForLeaveWriter) {
  RecursiveReaderLock lock;
  lock.EnterWriter();
  std::atomic<bool> writerLeft{false};
  std::promise<void> readerStarting;
  std::thread reader([&] {
    readerStarting.set_value();
    ASSERT_TRUE(lock.EnterReader());
    EXPECT_TRUE(writerLeft.load());
    lock.LeaveReader();
  });
  readerStarting.get_future().wait();
  writerLeft = true;
  lock.LeaveWriter();
  reader.join();
}

TEST(RecursiveReaderLockTest, WriterMayEnterAgainOnItsOwnThread) {
  RecursiveReaderLock lock;
  lock.EnterWriter();
  lock.EnterWriter();
  lock.LeaveWriter();
  lock.LeaveWriter();
  EXPECT_TRUE(lock.EnterReader());
  lock.LeaveReader();
}

TEST(RecursiveReaderLockTest, DestructionWaitsForTheLastReader) {
  auto* lock = new RecursiveReaderLock;
  std::promise<void> readerIn;
  std::promise<void> mayLeave;
  std::atomic<bool> left{false};
  std::thread reader([&] {
    ASSERT_TRUE(lock->EnterReader());
    readerIn.set_value();
    mayLeave.get_future().wait();
    left = true;
    lock->LeaveReader();
  });
  readerIn.get_future().wait();
  std::thread destroyer([&] {
    delete lock;
    EXPECT_TRUE(left.load());
  });
  mayLeave.set_value();
  destroyer.join();
  reader.join();
}

}  // namespace
