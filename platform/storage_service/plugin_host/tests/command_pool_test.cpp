// The command pool on its own: commands handed to idle threads run at once and side by side, a
// full pool refuses further offers (the caller runs them itself), posted work waits for the
// first thread that finishes, Stop runs what is queued before it joins, and a pool whose threads
// cannot start serves on its callers.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/os/tests/thread_start_failure.h"
#include "platform/storage_service/plugin_host/command_pool.h"

namespace storage_service {
namespace {

// Commands that hold their thread until the gate opens, and record that they ran.
struct PoolGate {
  std::mutex lock;
  std::condition_variable changed;
  bool open = false;
  int running = 0;
  std::vector<int> ran;

  static void Held(void* context) {
    auto* gate = static_cast<PoolGate*>(context);
    std::unique_lock<std::mutex> hold(gate->lock);
    ++gate->running;
    gate->changed.notify_all();
    gate->changed.wait(hold, [gate] { return gate->open; });
    gate->ran.push_back(0);
    gate->changed.notify_all();
  }
  static void Quick(void* context) {
    auto* gate = static_cast<PoolGate*>(context);
    std::lock_guard<std::mutex> hold(gate->lock);
    gate->ran.push_back(1);
    gate->changed.notify_all();
  }
  void AwaitRunning(int count) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return running == count; });
  }
  size_t Ran() {
    std::lock_guard<std::mutex> hold(lock);
    return ran.size();
  }
  void Open() {
    std::lock_guard<std::mutex> hold(lock);
    open = true;
    changed.notify_all();
  }
};

TEST(CommandPoolTest, OffersFillTheIdleThreadsAndPostedWorkWaitsForTheFirstToFinish) {
  PoolGate gate;
  CommandPool pool(2);
  ASSERT_TRUE(pool.Offer(&PoolGate::Held, &gate));
  ASSERT_TRUE(pool.Offer(&PoolGate::Held, &gate));
  gate.AwaitRunning(2);  // both at once: each went to a thread of its own
  EXPECT_FALSE(pool.Offer(&PoolGate::Quick, &gate)) << "a full pool took a command";
  pool.Post(&PoolGate::Quick, &gate);
  pool.Post(&PoolGate::Quick, &gate);
  EXPECT_EQ(gate.Ran(), 0u) << "posted work ran while every thread was busy";
  gate.Open();
  {
    std::unique_lock<std::mutex> hold(gate.lock);
    gate.changed.wait(hold, [&] { return gate.ran.size() == 4; });
  }
  pool.Stop();
  EXPECT_EQ(gate.Ran(), 4u);
  EXPECT_FALSE(pool.Offer(&PoolGate::Quick, &gate));
  pool.Post(&PoolGate::Quick, &gate);  // runs here once stopped
  EXPECT_EQ(gate.Ran(), 5u);
}

TEST(CommandPoolTest, StopRunsWhatIsQueuedBeforeItJoins) {
  PoolGate gate;
  CommandPool pool(1);
  ASSERT_TRUE(pool.Offer(&PoolGate::Held, &gate));
  gate.AwaitRunning(1);
  for (int i = 0; i < 3; ++i) pool.Post(&PoolGate::Quick, &gate);
  std::thread stopper([&] { pool.Stop(); });
  gate.Open();
  stopper.join();
  EXPECT_EQ(gate.Ran(), 4u);
}

// A pool made while the machine has no thread left for it (its threads cannot start) serves
// all the same: offers are refused, so their callers run them, and posted work runs on the
// caller at once instead of waiting for a thread that never comes. Before, the thread that
// could not start ended the whole service.
TEST(CommandPoolTest, APoolWhoseThreadsCannotStartRunsPostedWorkOnTheCaller) {
  std::unique_ptr<CommandPool> pool;
  {
    os::testing::ScopedThreadStartFailure no_threads;
    pool = std::make_unique<CommandPool>(4);
  }
  PoolGate gate;
  EXPECT_FALSE(pool->Offer(&PoolGate::Quick, &gate)) << "an offer went to a thread that never started";
  pool->Post(&PoolGate::Quick, &gate);
  EXPECT_EQ(gate.Ran(), 1u) << "posted work waits for a thread that never comes";
  pool->Stop();
}

}  // namespace
}  // namespace storage_service
