#include "platform/os/thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/os/sync.h"

namespace {

// A body that waits for `finish` and then ends with `exit_code`.
os::Thread::Body WaitThenExit(os::Event& finish, uint32_t exit_code) {
  return [&finish, exit_code] {
    os::WaitForOne(finish, os::kInfinite);
    return exit_code;
  };
}

// Threads wait on events here, and every time-out runs on a ManualClock.
class ThreadTest : public ::testing::Test {
 protected:
  os::ManualClock clock_;
  os::ScopedClockOverride use_clock_{clock_};
};

TEST_F(ThreadTest, ExitCodeIsStillActiveWhileRunningThenTheBodysResult) {
  os::Thread thread;
  EXPECT_EQ(thread.ExitCode(), std::nullopt);
  EXPECT_FALSE(thread.IsRunning());

  os::Event finish(os::EventReset::kManual, false);
  ASSERT_EQ(thread.Start(WaitThenExit(finish, 1223u)), os::kErrorSuccess);
  EXPECT_TRUE(thread.IsRunning());
  EXPECT_EQ(thread.ExitCode(), os::kStillActive);
  EXPECT_EQ(thread.ExitTime(), std::nullopt);

  clock_.Advance(250);
  finish.Set();
  ASSERT_EQ(thread.Join(os::kInfinite), os::kWaitObject0);
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(thread.ExitCode(), 1223u);
  EXPECT_EQ(thread.ExitTime(), clock_.UtcNow());
}

TEST_F(ThreadTest, JoinTimesOutOnTheCurrentClock) {
  os::Event finish(os::EventReset::kManual, false);
  os::Thread worker;
  ASSERT_EQ(worker.Start(WaitThenExit(finish, 0u)), os::kErrorSuccess);
  clock_.AwaitBlockedWaiters(1);  // the worker

  os::Thread joiner;
  ASSERT_EQ(joiner.Start([&] { return worker.Join(10'000); }), os::kErrorSuccess);
  clock_.AwaitBlockedWaiters(2);
  clock_.Advance(10'000);
  ASSERT_EQ(joiner.Join(os::kInfinite), os::kWaitObject0);
  EXPECT_EQ(joiner.ExitCode(), os::kWaitTimeout);
  EXPECT_TRUE(worker.IsRunning());

  finish.Set();
  EXPECT_EQ(worker.Join(os::kInfinite), os::kWaitObject0);
}

TEST_F(ThreadTest, NeverStartedThreadCountsAsEnded) {
  os::Thread thread;
  EXPECT_EQ(thread.Join(0), os::kWaitObject0);
  EXPECT_EQ(thread.Id(), 0u);
}

TEST_F(ThreadTest, ThreadIsWaitableBesideEvents) {
  // The shape of a worker's stop: wait for the stop event or for the thread to end.
  os::Event stop(os::EventReset::kAuto, false);
  os::Thread worker;
  ASSERT_EQ(worker.Start([] { return 7u; }), os::kErrorSuccess);
  EXPECT_EQ(os::WaitForMany({&stop, &worker}, os::WaitMode::kAny, os::kInfinite),
            os::kWaitObject0 + 1);
  EXPECT_EQ(worker.ExitCode(), 7u);
}

TEST_F(ThreadTest, StartsAgainOnlyAfterThePreviousThreadEnded) {
  os::Event finish(os::EventReset::kManual, false);
  os::Thread thread;
  ASSERT_EQ(thread.Start(WaitThenExit(finish, 1u)), os::kErrorSuccess);
  const uint32_t first_id = thread.Id();
  EXPECT_EQ(thread.Start([] { return 2u; }), os::kErrorAlreadyExists);
  EXPECT_EQ(os::ThreadError(), os::kErrorAlreadyExists);
  EXPECT_EQ(thread.Id(), first_id);

  finish.Set();
  ASSERT_EQ(thread.Join(os::kInfinite), os::kWaitObject0);
  ASSERT_EQ(thread.Start([] { return 2u; }), os::kErrorSuccess);
  ASSERT_EQ(thread.Join(os::kInfinite), os::kWaitObject0);
  EXPECT_EQ(thread.ExitCode(), 2u);
}

TEST_F(ThreadTest, IdsAreTheSystemsThreadAndProcessIds) {
  os::Thread thread;
  uint32_t inside = 0;
  uint32_t seen_by_body = 0;
  ASSERT_EQ(thread.Start([&] {
    seen_by_body = thread.Id();  // known to the body from its first step
    inside = os::CurrentThreadId();
    return 0u;
  }), os::kErrorSuccess);
  const uint32_t id = thread.Id();  // known as soon as Start returns
  ASSERT_EQ(thread.Join(os::kInfinite), os::kWaitObject0);
  EXPECT_EQ(id, inside);
  EXPECT_EQ(seen_by_body, inside);
  EXPECT_NE(id, os::CurrentThreadId());
  EXPECT_EQ(os::CurrentProcessId(), static_cast<uint32_t>(getpid()));
  EXPECT_EQ(os::CurrentThreadId(), static_cast<uint32_t>(gettid()));
}

TEST_F(ThreadTest, AForkedChildKnowsItsOwnThreadIdNotItsParents) {
  const uint32_t parent = os::CurrentThreadId();  // asked before the fork, so held
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const uint32_t ids[2] = {os::CurrentThreadId(), static_cast<uint32_t>(gettid())};
    _exit(write(pipe_ends[1], ids, sizeof ids) == sizeof ids ? 0 : 1);
  }
  close(pipe_ends[1]);
  uint32_t ids[2] = {};
  ASSERT_EQ(read(pipe_ends[0], ids, sizeof ids), static_cast<ssize_t>(sizeof ids));
  close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(ids[0], ids[1]);
  EXPECT_NE(ids[0], parent);
}

TEST_F(ThreadTest, KernelSeesTheNameCutToFifteenBytesOnACharacterBoundary) {
  struct Case {
    std::string name;
    std::string kernel_name;
  };
  const Case cases[] = {
      {"SyncWorker", "SyncWorker"},
      {"Exactly15Chars!", "Exactly15Chars!"},
      {"WaitEventThreadDispatch", "WaitEventThread"},
      // "ü" is two bytes and would straddle byte 15.
      {"Synchronisierü", "Synchronisierü"},
      {"Synchronisierer\xC3\xBC", "Synchronisierer"},
      {"Synchronisiere\xC3\xBC", "Synchronisiere"},
  };
  for (const Case& c : cases) {
    os::Event finish(os::EventReset::kManual, false);
    os::Thread thread;
    const os::ThreadOptions options{.name = c.name, .stack_size = 0};
    ASSERT_EQ(thread.Start(WaitThenExit(finish, 0u), options), os::kErrorSuccess);
    std::ifstream comm("/proc/self/task/" + std::to_string(thread.Id()) + "/comm");
    std::string seen;
    std::getline(comm, seen);
    EXPECT_EQ(seen, c.kernel_name) << c.name;
    EXPECT_EQ(thread.Name(), c.name);
    finish.Set();
    ASSERT_EQ(thread.Join(os::kInfinite), os::kWaitObject0);
  }
}

TEST_F(ThreadTest, StackSizeIsAtLeastTheRequestedSize) {
  const std::size_t requests[] = {1, 1048576, 8 * 1048576};
  for (std::size_t request : requests) {
    os::Thread thread;
    std::size_t size = 0;
    ASSERT_EQ(thread.Start([&] {
      pthread_attr_t attributes;
      pthread_getattr_np(pthread_self(), &attributes);
      pthread_attr_getstacksize(&attributes, &size);
      pthread_attr_destroy(&attributes);
      return 0u;
    }, os::ThreadOptions{.name = "", .stack_size = request}), os::kErrorSuccess);
    ASSERT_EQ(thread.Join(os::kInfinite), os::kWaitObject0);
    EXPECT_GE(size, request);
  }
}

TEST_F(ThreadTest, CapturesAreReleasedBeforeTheThreadCountsAsEnded) {
  auto shared = std::make_shared<int>(1);
  os::Thread thread;
  ASSERT_EQ(thread.Start([held = shared] { return static_cast<uint32_t>(*held); }),
            os::kErrorSuccess);
  ASSERT_EQ(thread.Join(os::kInfinite), os::kWaitObject0);
  EXPECT_EQ(shared.use_count(), 1);
}

// On the system clock: the thread outlives its object and may outlive a test's clock.
TEST(DetachedThreadTest, DestroyingTheObjectLetsTheThreadRunToItsEnd) {
  os::Event proceed(os::EventReset::kManual, false);
  os::Event finished(os::EventReset::kManual, false);
  {
    os::Thread thread;
    ASSERT_EQ(thread.Start([&] {
      os::WaitForOne(proceed, os::kInfinite);
      finished.Set();
      return 0u;
    }), os::kErrorSuccess);
  }
  proceed.Set();
  EXPECT_EQ(os::WaitForOne(finished, os::kInfinite), os::kWaitObject0);
}

}  // namespace
