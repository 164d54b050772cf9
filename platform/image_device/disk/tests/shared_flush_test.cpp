// The flush that durable writes share: a writer that arrives while a flush runs ends only after a
// later one, which starts at once in a free slot beside the running one, or else is shared with
// the others that arrived while every slot was taken (waiting or joined); a failed flush fails
// every writer it covered and every writer whose copy began before it ended, as does a failed
// durable write of a range of its own. The flush is a stand-in that a test holds running and
// makes fail, which a real disk does not do on request; the runner is a queue the test empties
// by hand, so that what was handed over, and when, shows.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/image_device/disk/shared_flush.h"

namespace image_device {
namespace {

// Flushes that stay running until released (each by its number, in the order they started),
// with the result each gives.
class HeldFlush {
 public:
  explicit HeldFlush(std::vector<os::ErrorCode> results) : results_(std::move(results)) {}
  ~HeldFlush() { ReleaseAll(); }

  os::ErrorCode Run(size_t slot) {
    std::unique_lock<std::mutex> hold(lock_);
    const size_t number = started_++;
    if (!busy_slots_.insert(slot).second) slot_shared_ = true;
    changed_.notify_all();
    changed_.wait(hold, [&] { return all_released_ || released_.contains(number); });
    busy_slots_.erase(slot);
    ++ended_;
    last_thread_ = std::this_thread::get_id();
    return number < results_.size() ? results_[number] : os::kErrorSuccess;
  }
  void Waiting() {
    std::lock_guard<std::mutex> hold(lock_);
    ++waiting_;
    changed_.notify_all();
  }
  // Waits until `flushes` have started and `callers` callers wait for a slot.
  void AwaitStarted(size_t flushes, size_t callers = 0) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return started_ >= flushes && waiting_ >= callers; });
  }
  // Waits until `flushes` have started or `callers` callers wait.
  void AwaitStartedOrWaiting(size_t flushes, size_t callers) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return started_ >= flushes || waiting_ >= callers; });
  }
  size_t started() {
    std::lock_guard<std::mutex> hold(lock_);
    return started_;
  }
  void Release(size_t number) {
    std::lock_guard<std::mutex> hold(lock_);
    released_.insert(number);
    changed_.notify_all();
  }
  void ReleaseOne() { Release(next_in_order_++); }
  void ReleaseAll() {
    std::lock_guard<std::mutex> hold(lock_);
    all_released_ = true;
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
  // Whether two flushes ever ran in one slot at once.
  bool slot_shared() {
    std::lock_guard<std::mutex> hold(lock_);
    return slot_shared_;
  }

 private:
  const std::vector<os::ErrorCode> results_;
  std::mutex lock_;
  std::condition_variable changed_;
  size_t started_ = 0;
  std::set<size_t> released_;
  bool all_released_ = false;
  size_t next_in_order_ = 0;
  size_t ended_ = 0;
  size_t waiting_ = 0;
  std::set<size_t> busy_slots_;
  bool slot_shared_ = false;
  std::thread::id last_thread_;
};

struct Outcome {
  os::ErrorCode error;
  size_t flushes_ended;  // when the writer learned it
};

std::future<Outcome> AwaitOnThread(SharedFlush& shared, HeldFlush& held) {
  return std::async(std::launch::async, [&] {
    const os::ErrorCode error = shared.Await(shared.MarkBeforeCopy());
    return Outcome{error, held.ended()};
  });
}

// Each row: the results of the first and second flush; what the first writer, the two that
// arrived during its flush, and one after both get, with one flush at a time.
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
    SharedFlush shared([&](size_t slot) { return held.Run(slot); }, 1, [&] { held.Waiting(); });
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
    EXPECT_EQ(shared.Await(shared.MarkBeforeCopy()), row.after);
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
    SharedFlush shared([&](size_t slot) { return held.Run(slot); }, 1, [&] { held.Waiting(); });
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
    std::thread joiner(
        [&] { shared.Join(shared.MarkBeforeCopy(), &Joined::Done, &alone, nullptr); });
    const std::thread::id joiner_id = joiner.get_id();
    held.AwaitStarted(1, 0);
    shared.Join(shared.MarkBeforeCopy(), &Joined::Done, &during, nullptr);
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

// Two flushes at once, over a runner whose jobs the test starts by hand, each on a thread of
// its own, and writers that join: the writers in the order of the story the tests tell.
class SideBySide {
 public:
  explicit SideBySide(std::vector<os::ErrorCode> results)
      : held_(std::move(results)),
        shared_([this](size_t slot) { return held_.Run(slot); }, 2, [this] { held_.Waiting(); }) {
    shared_.SetRunner([this](SharedFlush::Job job, void* owner, void* item) {
      std::lock_guard<std::mutex> hold(lock_);
      handed_.push_back([job, owner, item] { job(owner, item); });
      return true;
    });
  }
  ~SideBySide() {
    // Whatever a failed expectation left running or queued ends, so that nothing hangs.
    held_.ReleaseAll();
    while (StartHanded()) {
    }
    for (std::thread& thread : threads_) thread.join();
  }

  HeldFlush& held() { return held_; }
  SharedFlush& shared() { return shared_; }
  // A writer: its mark is taken now (its copy begins), its join when Join is called.
  struct Writer {
    Joined joined;
    std::future<Outcome> outcome;
    SharedFlush::Mark mark;
  };
  Writer& Mark() {
    writers_.emplace_back();
    Writer& writer = writers_.back();
    writer.joined.held = &held_;
    writer.outcome = writer.joined.outcome.get_future();
    writer.mark = shared_.MarkBeforeCopy();
    return writer;
  }
  void Join(Writer& writer) { shared_.Join(writer.mark, &Joined::Done, &writer.joined, nullptr); }
  Writer& MarkAndJoin() {
    Writer& writer = Mark();
    Join(writer);
    return writer;
  }
  size_t handed() {
    std::lock_guard<std::mutex> hold(lock_);
    return handed_.size() + started_;
  }
  // Starts the oldest job handed over and not yet started: false when there is none.
  bool StartHanded() {
    std::function<void()> job;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (handed_.empty()) return false;
      job = std::move(handed_.front());
      handed_.pop_front();
      ++started_;
    }
    threads_.emplace_back(std::move(job));
    return true;
  }
  static bool Ended(Writer& writer) {
    return writer.outcome.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

 private:
  HeldFlush held_;
  SharedFlush shared_;
  std::mutex lock_;
  std::deque<std::function<void()>> handed_;  // guarded by lock_
  size_t started_ = 0;                        // guarded by lock_
  std::vector<std::thread> threads_;
  std::deque<Writer> writers_;
};

// A writer that arrives while a flush runs starts a second one at once, in another slot, which
// ends it while the first still runs; one that arrives while both run waits for neither of them
// to cover it: a flush that began before its copy never acknowledges it.
TEST(SharedFlushTest, AWriterDuringAFlushIsCoveredByASecondThatStartsBeforeTheFirstEnds) {
  SideBySide flushes({});
  SideBySide::Writer& first = flushes.MarkAndJoin();
  ASSERT_EQ(flushes.handed(), 1u);
  ASSERT_TRUE(flushes.StartHanded());
  flushes.held().AwaitStarted(1);
  SideBySide::Writer& during = flushes.MarkAndJoin();
  ASSERT_EQ(flushes.handed(), 2u) << "no second flush began while the first ran";
  ASSERT_TRUE(flushes.StartHanded());
  flushes.held().AwaitStarted(2);
  SideBySide::Writer& later = flushes.MarkAndJoin();
  EXPECT_EQ(flushes.handed(), 2u) << "a third flush began beside two";

  flushes.held().Release(1);
  const Outcome second = during.outcome.get();
  EXPECT_EQ(second.error, os::kErrorSuccess);
  EXPECT_EQ(second.flushes_ended, 1u) << "the second flush ended it before the first ended";
  EXPECT_FALSE(SideBySide::Ended(first));
  // The slot freed goes to the round of the writer that arrived while both ran, before the
  // writers of the one that ended are told: it began after that writer's copy.
  EXPECT_EQ(flushes.handed(), 3u);
  EXPECT_FALSE(SideBySide::Ended(later)) << "acknowledged by a flush that began before its copy";
  flushes.held().Release(0);
  EXPECT_EQ(first.outcome.get().error, os::kErrorSuccess);
  EXPECT_FALSE(SideBySide::Ended(later)) << "acknowledged by a flush that began before its copy";

  ASSERT_TRUE(flushes.StartHanded());
  flushes.held().AwaitStarted(3);
  flushes.held().Release(2);
  const Outcome third = later.outcome.get();
  EXPECT_EQ(third.error, os::kErrorSuccess);
  EXPECT_EQ(third.flushes_ended, 3u);
  EXPECT_FALSE(flushes.held().slot_shared()) << "two flushes at once in one slot";
}

// A round handed to the runner is begun by the runner's job alone: a writer that waits and
// arrives before the job starts, a slot free, waits for it rather than flush itself (the job
// would find nothing to begin, and a file whose writers all ended may be gone by then).
TEST(SharedFlushTest, AWriterWhoWaitsLeavesAHandedRoundToTheRunner) {
  SideBySide flushes({});
  SideBySide::Writer& joined = flushes.MarkAndJoin();
  ASSERT_EQ(flushes.handed(), 1u);
  std::future<Outcome> waiting = AwaitOnThread(flushes.shared(), flushes.held());
  flushes.held().AwaitStartedOrWaiting(1, 1);
  EXPECT_EQ(flushes.held().started(), 0u) << "the waiting writer began the handed round";
  ASSERT_TRUE(flushes.StartHanded());
  flushes.held().AwaitStarted(1);
  flushes.held().Release(0);
  EXPECT_EQ(joined.outcome.get().flushes_ended, 1u);
  EXPECT_EQ(waiting.get().flushes_ended, 1u) << "the handed flush did not cover the waiting writer";
  EXPECT_EQ(flushes.handed(), 1u);
}

// A failed writeback is reported once to each slot's descriptor: to whichever of two flushes
// side by side meets it, and perhaps to one that ends before the writer joins. So a writer fails
// when its own flush fails, and when any flush failed after its copy began and before its own
// flush ended. Story: flushes 0 and 1 run side by side for writers A and B; C joins while both
// run; D marks (its copy runs) then; flush 1 ends, then 0, then C's flush 2 starts, D joins
// (flush 3 beside it), flush 2 ends, then 3. E writes after all that.
TEST(SharedFlushTest, AFailureReachesEveryWriterWhoseCopyBeganBeforeItEnded) {
  const os::ErrorCode good = os::kErrorSuccess, bad = os::kErrorGenFailure;
  struct Row {
    const char* what;
    std::vector<os::ErrorCode> results;  // of flushes 0 to 3
    os::ErrorCode a, b, c, d;
  } rows[] = {
      {"all good", {}, good, good, good, good},
      // B's flush ended before 0 failed, on a descriptor of its own that met no failure.
      {"flush 0 fails", {bad}, bad, good, bad, bad},
      // A's pages may have been in the writeback that failed beside it.
      {"flush 1 fails", {good, bad}, bad, bad, bad, bad},
      {"flush 2 fails", {good, good, bad}, good, good, bad, bad},
      {"flush 3 fails", {good, good, good, bad}, good, good, good, bad},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SideBySide flushes(row.results);
    SideBySide::Writer& a = flushes.MarkAndJoin();
    ASSERT_TRUE(flushes.StartHanded());
    flushes.held().AwaitStarted(1);
    SideBySide::Writer& b = flushes.MarkAndJoin();
    ASSERT_TRUE(flushes.StartHanded());
    flushes.held().AwaitStarted(2);
    SideBySide::Writer& c = flushes.MarkAndJoin();
    SideBySide::Writer& d = flushes.Mark();
    flushes.held().Release(1);
    EXPECT_EQ(b.outcome.get().error, row.b);
    flushes.held().Release(0);
    EXPECT_EQ(a.outcome.get().error, row.a);
    ASSERT_TRUE(flushes.StartHanded());
    flushes.held().AwaitStarted(3);
    flushes.Join(d);
    ASSERT_TRUE(flushes.StartHanded());
    flushes.held().AwaitStarted(4);
    flushes.held().Release(2);
    EXPECT_EQ(c.outcome.get().error, row.c);
    flushes.held().Release(3);
    const Outcome d_outcome = d.outcome.get();
    EXPECT_EQ(d_outcome.error, row.d) << "D joined after flushes 0 and 1 had ended";
    EXPECT_EQ(d_outcome.flushes_ended, 4u);
    // A writer whose copy began after every failure learns of none of them.
    flushes.held().ReleaseAll();
    EXPECT_EQ(flushes.shared().Await(flushes.shared().MarkBeforeCopy()), good);
  }
}

// Cached writes are vouched for only by a whole flush (SYNCHRONIZE CACHE). A writeback of theirs
// that failed is told once to a descriptor, and a written-through writer's flush may be the one
// told, before the whole flush is asked for: that whole flush must fail all the same. Each party
// (the file's own needs, each initiator's session) learns of a failure once, whichever party's
// flush was told of it: one's whole flush leaves it to the others, and its next is good again.
TEST(SharedFlushTest, EachPartysWholeFlushFailsOnceOnEveryFailureReportedToAnyFlush) {
  const os::ErrorCode good = os::kErrorSuccess, bad = os::kErrorGenFailure;
  SharedFlush::WholeFlushReader a, b;
  SharedFlush* shared = nullptr;
  const auto writer = [&] { return shared->Await(shared->MarkBeforeCopy()); };
  const auto whole_a = [&] { return shared->AwaitWhole(a); };
  const auto whole_b = [&] { return shared->AwaitWhole(b); };
  struct Step {
    const char* what;
    std::function<os::ErrorCode()> run;
    os::ErrorCode flushed;  // the flush's own result
    os::ErrorCode expected;
  } steps[] = {
      {"nothing failed yet", whole_a, good, good},
      {"a written-through writer told of the lost writeback", writer, bad, bad},
      {"B learns of every failure it was not told of", whole_b, good, bad},
      {"A too, whoever learnt of it first", whole_a, good, bad},
      {"A is told once", whole_a, good, good},
      {"B is told once", whole_b, good, good},
      {"a writer's own flush is not failed by what came before its copy", writer, good, good},
      {"A's own flush told of a lost writeback", whole_a, bad, bad},
      {"which A then knows", whole_a, good, good},
      {"B does not", whole_b, good, bad},
  };
  size_t ran = 0;
  SharedFlush flush([&](size_t) { return steps[ran++].flushed; }, 2);
  shared = &flush;
  for (const Step& step : steps) EXPECT_EQ(step.run(), step.expected) << step.what;
  EXPECT_EQ(ran, std::size(steps));
}

// A write made durable on its own range (FUA with write-back on) is told of a lost writeback
// through a descriptor of its own, once as well: its failure reaches the writers whose mark came
// before it and each party's next whole flush, and it fails when any failure was counted after
// its own mark.
TEST(SharedFlushTest, ADurableWritesFailureReachesWritersMarkedBeforeItAndEachPartyOnce) {
  const os::ErrorCode good = os::kErrorSuccess, bad = os::kErrorGenFailure;
  SharedFlush shared([](size_t) { return os::kErrorSuccess; }, 2);
  SharedFlush::WholeFlushReader party;
  const SharedFlush::Mark before = shared.MarkBeforeCopy();
  EXPECT_EQ(shared.EndDurableWrite(shared.MarkBeforeCopy(), bad), bad) << "its own failure";
  EXPECT_EQ(shared.EndDurableWrite(before, good), bad) << "a durable write begun before it ended";
  EXPECT_EQ(shared.Await(before), bad) << "a written-through writer whose copy began before it";
  EXPECT_EQ(shared.AwaitWhole(party), bad) << "a party's whole flush";
  EXPECT_EQ(shared.AwaitWhole(party), good) << "told once";
  EXPECT_EQ(shared.EndDurableWrite(shared.MarkBeforeCopy(), good), good) << "one begun after it";
}

}  // namespace
}  // namespace image_device
