#include "platform/os/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/os/clock.h"
#include "platform/os/sync.h"
#include "platform/os/waitable.h"

namespace os {
namespace {

TEST(ThreadPool, RunsEveryItemOnAnotherThreadAlsoBeyondTheWorkerLimit) {
  constexpr int kItems = static_cast<int>(kMaxPoolWorkers) * 3;
  std::atomic<int> ran{0};
  std::atomic<bool> on_caller{false};
  Event all_ran(EventReset::kManual, false);
  const std::thread::id caller = std::this_thread::get_id();
  for (int i = 0; i < kItems; ++i) {
    ASSERT_TRUE(QueueWorkItem([&] {
      if (std::this_thread::get_id() == caller) on_caller = true;
      if (++ran == kItems) all_ran.Set();
    }));
  }
  EXPECT_EQ(WaitForOne(all_ran, 30000), kWaitObject0);
  EXPECT_EQ(ran.load(), kItems);
  EXPECT_FALSE(on_caller.load());
}

TEST(ThreadPool, AnItemThatWaitsDoesNotHoldUpTheNextOne) {
  Event release(EventReset::kManual, false), second_ran(EventReset::kManual, false);
  Event first_done(EventReset::kManual, false);
  ASSERT_TRUE(QueueWorkItem([&] {
    WaitForOne(release, kInfinite);
    first_done.Set();
  }));
  ASSERT_TRUE(QueueWorkItem([&] { second_ran.Set(); }));
  EXPECT_EQ(WaitForOne(second_ran, 30000), kWaitObject0);
  release.Set();
  EXPECT_EQ(WaitForOne(first_done, 30000), kWaitObject0);
}

}  // namespace
}  // namespace os
