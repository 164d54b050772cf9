// The flush that durable writes share: a writer that arrives while a flush runs ends only after a
// later one, which it shares with the others that arrived meanwhile (waiting or joined), and a
// failed flush fails every writer it covered and those that arrived while it ran. The flush is a stand-in that a
// test holds running and makes fail, which a real disk does not do on request.
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/image_device/disk/shared_flush.h"

namespace image_device {
namespace {

// A flush that stays running until released, with the result each flush in turn gives.
class HeldFlush {
 public:
  explicit HeldFlush(std::vector<os::ErrorCode> results) : results_(std::move(results)) {}

  os::ErrorCode Run() {
    std::unique_lock<std::mutex> hold(lock_);
    const size_t number = started_++;
    changed_.notify_all();
    changed_.wait(hold, [&] { return released_ > number; });
    ++ended_;
    last_thread_ = std::this_thread::get_id();
    return number < results_.size() ? results_[number] : os::kErrorSuccess;
  }
  void Waiting() {
    std::lock_guard<std::mutex> hold(lock_);
    ++waiting_;
    changed_.notify_all();
  }
  // Waits until `flushes` have started and `callers` callers wait for a running one.
  void AwaitStarted(size_t flushes, size_t callers) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return started_ >= flushes && waiting_ >= callers; });
  }
  void ReleaseOne() {
    std::lock_guard<std::mutex> hold(lock_);
    ++released_;
    changed_.notify_all();
  }
  size_t ended() {
    std::lock_guard<std::mutex> hold(lock_);
    return ended_;
  }
  std::thread::id last_thread() {
    std::lock_guard<std::mutex> hold(lock_);
    return last_thread_;
  }

 private:
  const std::vector<os::ErrorCode> results_;
  std::mutex lock_;
  std::condition_variable changed_;
  size_t started_ = 0;
  size_t released_ = 0;
  size_t ended_ = 0;
  size_t waiting_ = 0;
  std::thread::id last_thread_;
};

struct Outcome {
  os::ErrorCode error;
  size_t flushes_ended;  // when the caller's Await returned
};

std::future<Outcome> AwaitOnThread(SharedFlush& shared, HeldFlush& held) {
  return std::async(std::launch::async, [&] {
    const os::ErrorCode error = shared.Await();
    return Outcome{error, held.ended()};
  });
}

// Each row: the results of the first and second flush; what the first writer, the two that
// arrived during its flush, and one after both get.
TEST(SharedFlushTest, CallersDuringAFlushShareTheNextAndAFailureFailsThemToo) {
  struct Row {
    const char* what;
    os::ErrorCode first, second;
    os::ErrorCode leader, arrived_during, after;
  } rows[] = {
      {"both flushes good", os::kErrorSuccess, os::kErrorSuccess, os::kErrorSuccess,
       os::kErrorSuccess, os::kErrorSuccess},
      // The second flush reports nothing of the first's lost writeback: its writers fail all
      // the same.
      {"the first fails", os::kErrorGenFailure, os::kErrorSuccess, os::kErrorGenFailure,
       os::kErrorGenFailure, os::kErrorSuccess},
      {"the second fails", os::kErrorSuccess, os::kErrorDiskFull, os::kErrorSuccess,
       os::kErrorDiskFull, os::kErrorSuccess},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    HeldFlush held({row.first, row.second});
    SharedFlush shared([&] { return held.Run(); }, [&] { held.Waiting(); });
    std::future<Outcome> leader = AwaitOnThread(shared, held);
    held.AwaitStarted(1, 0);
    std::future<Outcome> during_a = AwaitOnThread(shared, held);
    std::future<Outcome> during_b = AwaitOnThread(shared, held);
    held.AwaitStarted(1, 2);
    held.ReleaseOne();
    const Outcome first = leader.get();
    EXPECT_EQ(first.error, row.leader);
    EXPECT_EQ(first.flushes_ended, 1u);
    // One of the two runs the second flush for both.
    held.ReleaseOne();
    for (std::future<Outcome>* during : {&during_a, &during_b}) {
      const Outcome outcome = during->get();
      EXPECT_EQ(outcome.error, row.arrived_during);
      EXPECT_EQ(outcome.flushes_ended, 2u) << "a flush that began before the call covered it";
    }
    // Alone, a caller runs its own flush at once, on its own thread.
    held.ReleaseOne();
    EXPECT_EQ(shared.Await(), row.after);
    EXPECT_EQ(held.ended(), 3u);
    EXPECT_EQ(held.last_thread(), std::this_thread::get_id());
  }
}

// What a joined writer learns, and where.
struct Joined {
  std::promise<Outcome> outcome;
  std::thread::id ran_on;
  HeldFlush* held = nullptr;
  static void Done(void* owner, void*, os::ErrorCode error) {
    auto* self = static_cast<Joined*>(owner);
    self->ran_on = std::this_thread::get_id();
    self->outcome.set_value({error, self->held->ended()});
  }
};

// A writer that joins instead of waiting never runs the flush on its own thread: the runner
// does, or the thread that ran the flush before. One that joins while a flush runs is covered by
// the next, and a failed flush fails it as it fails one that waits.
TEST(SharedFlushTest, JoinedWritersEndAfterALaterFlushOnAnotherThread) {
  for (const os::ErrorCode first : {os::kErrorSuccess, os::kErrorGenFailure}) {
    SCOPED_TRACE(first == os::kErrorSuccess ? "the first flush good" : "the first fails");
    HeldFlush held({first, os::kErrorSuccess});
    std::vector<std::thread> runners;
    std::vector<std::thread::id> runner_ids;
    std::mutex runners_lock;
    SharedFlush shared([&] { return held.Run(); }, [&] { held.Waiting(); });
    shared.SetRunner([&](SharedFlush::Job job, void* owner, void* item) {
      std::lock_guard<std::mutex> hold(runners_lock);
      runners.emplace_back(job, owner, item);
      runner_ids.push_back(runners.back().get_id());
      return true;
    });
    Joined alone, during;
    alone.held = during.held = &held;
    std::future<Outcome> alone_outcome = alone.outcome.get_future();
    std::future<Outcome> during_outcome = during.outcome.get_future();
    // Joined from a thread of its own, so that a flush run within the call holds no one up.
    std::thread joiner([&] { shared.Join(&Joined::Done, &alone, nullptr); });
    const std::thread::id joiner_id = joiner.get_id();
    held.AwaitStarted(1, 0);
    shared.Join(&Joined::Done, &during, nullptr);
    // A writer that waits shares the round of the joined one.
    std::future<Outcome> waiting = AwaitOnThread(shared, held);
    held.AwaitStarted(1, 1);
    held.ReleaseOne();
    const Outcome a = alone_outcome.get();
    EXPECT_EQ(a.error, first);
    EXPECT_EQ(a.flushes_ended, 1u);
    held.ReleaseOne();
    joiner.join();
    for (std::future<Outcome>* later : {&during_outcome, &waiting}) {
      const Outcome outcome = later->get();
      EXPECT_EQ(outcome.error, first) << "the failure reaches those that arrived while it ran";
      EXPECT_EQ(outcome.flushes_ended, 2u);
    }
    std::lock_guard<std::mutex> hold(runners_lock);
    ASSERT_FALSE(runner_ids.empty());
    EXPECT_EQ(alone.ran_on, runner_ids.front());
    EXPECT_NE(during.ran_on, std::this_thread::get_id());
    EXPECT_NE(during.ran_on, joiner_id);
    for (std::thread& runner : runners) runner.join();
  }
}

}  // namespace
}  // namespace image_device
