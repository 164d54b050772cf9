#include "mirror_plugin/runtime/locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "mirror_plugin/runtime/handle_holder.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"
#include "platform/os/waitable.h"
#include "tests/support/eventually.h"

namespace duplane {
namespace {

using testing::CaptureLogger;
using testing::ScopedServiceLogger;

// Starts a writer of `lock` on `writer` that sets `inside` once it is in, and leaves.
os::ErrorCode StartWriter(os::Thread* writer, MRSW_Lock_Recursive_Reader_Entrance* lock,
                          std::atomic<bool>* inside) {
  return writer->Start([=] {
    lock->enter_writer();
    *inside = true;
    lock->leave_writer();
    return 0u;
  });
}

TEST(RecursiveReaderLockTest, NestedReadersCountOnceAndTheWriterWaitsForTheOuterScope) {
  os::ManualClock clock;
  os::ScopedClockOverride on_manual_clock(clock);
  CaptureLogger logger;
  logger.CategoryMask = 1u << 21;
  ScopedServiceLogger installed(&logger);

  MRSW_Lock_Recursive_Reader_Entrance lock(21);
  std::atomic<bool> writer_inside{false};
  os::Thread writer;
  {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner outer(&lock);
    EXPECT_TRUE(outer.entered());
    ASSERT_EQ(StartWriter(&writer, &lock, &writer_inside), os::kErrorSuccess);
    clock.AwaitBlockedWaiters(1);  // the writer waits for the reader inside
    {
      MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner inner(&lock);
      EXPECT_FALSE(inner.entered());
      EXPECT_EQ(lock.reader_count(), 1);
    }
    clock.AwaitBlockedWaiters(1);  // the inner scope's end let nobody in
    EXPECT_FALSE(writer_inside);
  }
  EXPECT_EQ(writer.Join(os::kInfinite), os::kWaitObject0);
  EXPECT_TRUE(writer_inside);
  EXPECT_EQ(lock.reader_count(), 0);

  const auto messages = logger.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("MRSW_Lock_Recursive_Reader_Entrance::enter_reader: reader do not "
                             "enter, because current thread id (0x"),
            std::string::npos);
  EXPECT_EQ(messages[1],
            "[21] MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner::~Reader_Owner: reader do not "
            "leave, because reader was not entered.\r\n");
}

// A reader inside the partner list may wait for a partner's answer, and the partner's answer
// may wait for its own command, which this node takes as another reader of the list. A writer
// waiting for the first reader lets the second in, so that neither waits for good.
TEST(RecursiveReaderLockTest, AWriterWaitingForASlowReaderLetsInTheReaderItWaitsFor) {
  os::ManualClock clock;
  os::ScopedClockOverride on_manual_clock(clock);
  MRSW_Lock_Recursive_Reader_Entrance lock(21);
  std::atomic<bool> writer_inside{false};
  std::atomic<bool> second_inside{false};
  os::Thread writer, second;
  {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner slow(&lock);
    ASSERT_EQ(StartWriter(&writer, &lock, &writer_inside), os::kErrorSuccess);
    clock.AwaitBlockedWaiters(1);  // the writer waits for the slow reader, the gate closed
    ASSERT_EQ(second.Start([&] {
      MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&lock);
      second_inside = true;
      return 0u;
    }),
              os::kErrorSuccess);
    clock.Advance(MRSW_Lock_Recursive_Reader_Entrance::kWriterHoldMs);
    EXPECT_TRUE(test_support::Eventually([&] { return second_inside.load(); },
                                         std::chrono::seconds(10)));
    EXPECT_FALSE(writer_inside);  // the slow reader is still inside
  }
  EXPECT_EQ(second.Join(os::kInfinite), os::kWaitObject0);
  EXPECT_EQ(writer.Join(os::kInfinite), os::kWaitObject0);
  EXPECT_TRUE(writer_inside);
  EXPECT_EQ(lock.reader_count(), 0);
}

// A reader inside a hold that it cannot leave (its caller's) waits for something else only
// until a writer wants the lock: the lock's event is set from a writer's arrival, while the
// writer still waits for that reader, until the last writer has left.
TEST(RecursiveReaderLockTest, TheWriterWantedEventLastsFromAWritersArrivalToItsLeave) {
  MRSW_Lock_Recursive_Reader_Entrance lock(21);
  EXPECT_EQ(os::WaitForOne(lock.writer_wanted_event(), 0), os::kWaitTimeout);
  std::atomic<bool> writer_inside{false};
  os::Thread writer;
  {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&lock);
    ASSERT_EQ(StartWriter(&writer, &lock, &writer_inside), os::kErrorSuccess);
    // Bounded only for the fault.
    EXPECT_EQ(os::WaitForOne(lock.writer_wanted_event(), 10000), os::kWaitObject0);
    EXPECT_FALSE(writer_inside);
  }
  EXPECT_EQ(writer.Join(os::kInfinite), os::kWaitObject0);
  EXPECT_TRUE(writer_inside);
  EXPECT_EQ(os::WaitForOne(lock.writer_wanted_event(), 0), os::kWaitTimeout);
}

TEST(RecursiveReaderLockTest, ALeaveOfAThreadThatNeverEnteredIsReported) {
  CaptureLogger logger(0, 0);
  ScopedServiceLogger installed(&logger);
  MRSW_Lock_Recursive_Reader_Entrance lock(21);
  lock.leave_reader();
  char expected[160];
  std::snprintf(expected, sizeof expected,
                "[21] MRSW_Lock_Recursive_Reader_Entrance::leave_reader: FAILED! Thread ID = 0x%X "
                "not found in entered thread ids list!\r\n",
                os::CurrentThreadId());
  EXPECT_EQ(logger.Messages(), std::vector<std::string>{expected});
}

// A thread inside more recursive locks than its table has room for is still counted in each
// and taken out of each by its leave; only the leave of the lock it could not list is reported.
TEST(RecursiveReaderLockTest, AThreadInsideMoreLocksThanItsTableHoldsLeavesEachOnce) {
  CaptureLogger logger(0, 0);
  ScopedServiceLogger installed(&logger);
  constexpr int kLocks = MRSW_Lock_Recursive_Reader_Entrance::kNestedReaderRoom + 1;
  std::vector<std::unique_ptr<MRSW_Lock_Recursive_Reader_Entrance>> locks;
  for (int i = 0; i < kLocks; ++i) locks.push_back(std::make_unique<MRSW_Lock_Recursive_Reader_Entrance>(21));
  for (auto& lock : locks) EXPECT_TRUE(lock->enter_reader());
  for (auto& lock : locks) EXPECT_EQ(lock->reader_count(), 1);
  // The listed ones know the thread is inside; the last was counted without a place.
  EXPECT_FALSE(locks.front()->enter_reader());
  for (auto it = locks.rbegin(); it != locks.rend(); ++it) (*it)->leave_reader();
  for (auto& lock : locks) EXPECT_EQ(lock->reader_count(), 0);
  EXPECT_EQ(logger.Messages().size(), 1u);
  // A further leave of a thread no longer inside takes nobody out.
  locks.front()->leave_reader();
  EXPECT_EQ(locks.front()->reader_count(), 0);
}

TEST(MrswLockTest, AWriterMayAlsoEnterAsReader) {
  MRSW_Lock lock;
  lock.enter_writer();
  lock.enter_reader();  // the gate is recursive for its holder
  EXPECT_EQ(lock.reader_count(), 1);
  lock.release_reader();
  lock.leave_writer();
  lock.enter_reader();  // the gate is free again
  lock.release_reader();
  EXPECT_EQ(lock.reader_count(), 0);
}

// Readers and writers of one lock on several threads at once: no reader is ever inside with a
// writer, no writer with another, and every writer gets in, whether readers come and go
// between its entries (each reader leaving last wakes it) or the lock is nested.
TEST(MrswLockTest, ReadersAndWritersOnManyThreadsNeverMeet) {
  struct Case {
    const char* name;
    bool recursive;
    int readers;
    int writers;
  };
  const Case cases[] = {
      {"plain lock, readers crowd one writer", false, 6, 1},
      {"plain lock, writers take turns", false, 3, 3},
      {"recursive lock, nested readers", true, 6, 2},
  };
  constexpr int kRounds = 20000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MRSW_Lock plain;
    MRSW_Lock_Recursive_Reader_Entrance recursive(21);
    std::atomic<int> readers_inside{0};
    std::atomic<int> writers_inside{0};
    std::atomic<int> meetings{0};
    std::atomic<int> writes{0};
    std::vector<std::thread> threads;
    for (int r = 0; r < c.readers; ++r) {
      threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
          std::optional<MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner> outer;
          if (c.recursive) {
            outer.emplace(&recursive);
            MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner inner(&recursive);
            if (inner.entered()) ++meetings;  // nested: must not count again
          } else {
            plain.enter_reader();
          }
          ++readers_inside;
          if (writers_inside.load() != 0) ++meetings;
          --readers_inside;
          if (!c.recursive) plain.release_reader();
        }
      });
    }
    for (int w = 0; w < c.writers; ++w) {
      threads.emplace_back([&] {
        for (int i = 0; i < kRounds / 10; ++i) {
          if (c.recursive) {
            recursive.enter_writer();
          } else {
            plain.enter_writer();
          }
          if (writers_inside.fetch_add(1) != 0 || readers_inside.load() != 0) ++meetings;
          ++writes;
          writers_inside.fetch_sub(1);
          if (c.recursive) {
            recursive.leave_writer();
          } else {
            plain.leave_writer();
          }
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(meetings, 0);
    EXPECT_EQ(writes, c.writers * (kRounds / 10));
    EXPECT_EQ(c.recursive ? recursive.reader_count() : plain.reader_count(), 0);
  }
}

TEST(CountingCriticalSectionTest, CountsNestedEntries) {
  CountingCriticalSection section;
  {
    CountingCriticalSectionGuard outer(&section);
    CountingCriticalSectionGuard inner(&section);
    EXPECT_EQ(section.EntryCount(), 2);
  }
  EXPECT_EQ(section.EntryCount(), 0);
  // Destroyed while entered: the destructor leaves it as often as it is entered.
  auto held = std::make_unique<CountingCriticalSection>();
  held->Enter();
  held->Enter();
  held.reset();
}

TEST(OnceCriticalSectionTest, DeletesOnlyOnce) {
  OnceCriticalSection section;
  section.Enter();
  section.Leave();
  section.Delete();
  section.Delete();
  EXPECT_TRUE(section.IsDeleted());
}

struct CountedHandle {
  explicit CountedHandle(std::atomic<int>* closed) : closed(closed) {}
  ~CountedHandle() { ++*closed; }
  std::atomic<int>* closed;
};

TEST(HandleHolderTest, ClosesOnceAndKeepsTheCreationError) {
  std::atomic<int> closed{0};
  HandleHolder<CountedHandle> holder;
  EXPECT_FALSE(holder.valid());
  holder.Store(std::make_unique<CountedHandle>(&closed));
  holder.Store(std::make_unique<CountedHandle>(&closed));  // the first is closed
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(holder.valid());

  os::Thread other;
  ASSERT_EQ(other.Start([&] {
    holder.Close();
    return 0u;
  }),
            os::kErrorSuccess);
  holder.Close();
  other.Join(os::kInfinite);
  EXPECT_EQ(closed, 2);

  os::SetThreadError(os::kErrorAccessDenied);
  holder.Store(nullptr);
  EXPECT_FALSE(holder.valid());
  EXPECT_EQ(holder.error(), os::kErrorAccessDenied);
}

}  // namespace
}  // namespace duplane

namespace duplane {
namespace {

TEST(LockOrderTest, ThePartnerListComesBeforeTheHeaderDocument) {
  MRSW_Lock_Recursive_Reader_Entrance partners(21, LockRank::kPartnerList);
  CountingCriticalSection header(LockRank::kHeaderDocument);
  EXPECT_TRUE(LockOrderHolds(LockRank::kPartnerList));
  {
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reader(&partners);
    EXPECT_TRUE(LockOrderHolds(LockRank::kHeaderDocument));
    CountingCriticalSectionGuard hold(&header);
    EXPECT_TRUE(LockOrderHolds(LockRank::kPartnerList));  // held already: a re-entry
  }
  {
    CountingCriticalSectionGuard hold(&header);
    EXPECT_FALSE(LockOrderHolds(LockRank::kPartnerList));
    EXPECT_TRUE(LockOrderHolds(LockRank::kHeaderDocument));
    EXPECT_TRUE(LockOrderHolds(LockRank::kNone));
  }
  EXPECT_TRUE(LockOrderHolds(LockRank::kPartnerList));  // left again
  partners.enter_writer();
  EXPECT_TRUE(LockOrderHolds(LockRank::kHeaderDocument));
  partners.leave_writer();
  // Another thread keeps its own record.
  CountingCriticalSectionGuard hold(&header);
  bool elsewhere = false;
  std::thread([&] { elsewhere = LockOrderHolds(LockRank::kPartnerList); }).join();
  EXPECT_TRUE(elsewhere);
}

}  // namespace
}  // namespace duplane
