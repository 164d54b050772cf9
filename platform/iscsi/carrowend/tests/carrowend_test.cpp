// The library loaded for real and driven through its fifteen entry points against the target
// engine in this process, with a dispatcher thread that waits the way the partner transport
// does: on a condition variable under the transport lock while no request is outstanding.
#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/iscsi/testing/carrowend_library.h"
#include "platform/iscsi/testing/scsi_commands.h"
#include "platform/iscsi/testing/target_site.h"
#include "platform/iscsi/testing/tcp_relay.h"
#include "platform/os/clock.h"
#include "platform/os/error.h"
#include "platform/os/sync.h"
#include "platform/os/thread.h"
#include "tests/support/eventually.h"

namespace initiator {
namespace {

using testing::ScsiCommand;

constexpr uint32_t kDone = 0;
constexpr uint32_t kTimedOut = 258;
constexpr uint32_t kLost = 1236;

// The transport's event dispatcher: waits under the transport lock while the session has no
// request outstanding, otherwise dispatches; stops on a lost connection or when told.
class Dispatcher {
 public:
  Dispatcher(testing::CarrowendLibrary& library, CarrowendSession* session)
      : library_(library), session_(session), thread_([this] { Run(); }) {}
  ~Dispatcher() { Stop(); }

  // What a sender does after SendCommand asked for the dispatcher.
  void Wake() { wake_.notify_all(); }
  os::RecursiveMutex* lock() { return &lock_; }

  void Stop() {
    {
      std::lock_guard<os::RecursiveMutex> hold(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  // The last result of DispatchEvents once the dispatcher ended by itself.
  uint32_t ended_with() {
    if (thread_.joinable()) thread_.join();
    return last_;
  }

 private:
  void Run() {
    for (;;) {
      {
        std::unique_lock<os::RecursiveMutex> hold(lock_);
        wake_.wait(hold, [this] { return stop_ || library_.RequestsCount(session_) > 0; });
        if (stop_) return;
      }
      last_ = library_.DispatchEvents(session_, &lock_);
      if (last_ != 0) return;
    }
  }

  testing::CarrowendLibrary& library_;
  CarrowendSession* session_;
  os::RecursiveMutex lock_;
  std::condition_variable_any wake_;
  bool stop_ = false;
  std::atomic<uint32_t> last_{0};
  std::thread thread_;
};

// Counts completions across requests, so that a test can wait for a number of them.
class Tally {
 public:
  void Add() {
    std::lock_guard<std::mutex> hold(lock_);
    ++count_;
    changed_.notify_all();
  }
  bool WaitFor(int count) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(30), [&] { return count_ >= count; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int count_ = 0;
};

// The completions of one request sent with a completion routine.
struct CompletionLog {
  std::atomic<int> calls{0};
  std::atomic<uint32_t> last_status{0xFFFFFFFF};
  Tally* tally = nullptr;
  static void Record(void* context, uint32_t status) {
    auto* log = static_cast<CompletionLog*>(context);
    log->last_status = status;
    ++log->calls;
    if (log->tally) log->tally->Add();
  }
};

class CarrowendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(library_.Load(), os::kErrorSuccess) << library_.error_text();
    std::string error;
    ASSERT_TRUE(site_.Start(&error)) << error;
  }

  CarrowendSession* NewSession(const char* target = testing::kOpenTarget) {
    CarrowendSession* session = library_.CreateSession(testing::kInitiatorName, target);
    EXPECT_NE(session, nullptr);
    return session;
  }

  uint32_t Mount(CarrowendSession* session, uint16_t port = 0, const char* local = "0.0.0.0") {
    return library_.MountTarget(session, local, "127.0.0.1", port ? port : site_.port(), nullptr);
  }

  // Sends and waits the way a synchronous transport call does; the completion status.
  uint32_t SendAndWait(CarrowendSession* session, Dispatcher& dispatcher, ScsiCommand& command) {
    CarrowendRequest* request = library_.CreateRequest(&command.request, nullptr, nullptr);
    uint32_t wake = 0;
    uint32_t result = library_.SendCommand(session, request, 10000, &wake, dispatcher.lock());
    if (result == 0) {
      if (wake) dispatcher.Wake();
      result = library_.WaitRequest(request, 10000) == kDone ? library_.CompletionStatus(request) : kTimedOut;
    }
    library_.ReleaseRequest(request);
    return result;
  }

  testing::CarrowendLibrary library_;
  testing::TargetSite site_;
};

TEST_F(CarrowendTest, MountsWithTheCredentialsOfItsSession) {
  struct MountCase {
    const char* description;
    const char* target;
    const char *chap_name, *chap_secret, *mutual_name, *mutual_secret;
    uint32_t expected;
  } cases[] = {
      {"no authentication", testing::kOpenTarget, nullptr, nullptr, nullptr, nullptr, 0},
      {"CHAP", testing::kChapTarget, testing::kChapName, testing::kChapSecret, nullptr, nullptr, 0},
      {"mutual CHAP", testing::kMutualTarget, testing::kChapName, testing::kChapSecret, testing::kTargetChapName,
       testing::kTargetChapSecret, 0},
      {"mutual CHAP without the target's name", testing::kMutualTarget, testing::kChapName, testing::kChapSecret,
       "", testing::kTargetChapSecret, 0},
      {"a wrong secret", testing::kChapTarget, testing::kChapName, "wrong-secret-99", nullptr, nullptr,
       os::kErrorLogonFailure},
      {"a target that proves the wrong secret", testing::kMutualTarget, testing::kChapName, testing::kChapSecret,
       testing::kTargetChapName, "other-secret-56", os::kErrorLogonFailure},
  };
  for (const auto& c : cases) {
    CarrowendSession* session = NewSession(c.target);
    ASSERT_EQ(library_.SetCHAPParams(session, c.chap_name, c.chap_secret, c.mutual_name, c.mutual_secret), 0u);
    EXPECT_EQ(Mount(session), c.expected) << c.description;
    EXPECT_EQ(library_.IsTargetMounted(session) != 0, c.expected == 0) << c.description;
    EXPECT_EQ(library_.UnmountTarget(session, 1), 0u) << c.description;
  }
}

TEST_F(CarrowendTest, RefusesWhatIsMalformed) {
  EXPECT_EQ(library_.CreateSession(nullptr, testing::kOpenTarget), nullptr);
  EXPECT_EQ(os::ThreadError(), os::kErrorInvalidParameter);
  EXPECT_EQ(library_.CreateSession(testing::kInitiatorName, std::string(224, 'a').c_str()), nullptr);
  EXPECT_EQ(library_.CreateRequest(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(os::ThreadError(), os::kErrorInvalidParameter);
  EXPECT_EQ(library_.WaitRequest(nullptr, 0), 0xFFFFFFFFu);

  CarrowendSession* session = NewSession();
  EXPECT_EQ(library_.SetCHAPParams(session, nullptr, "secret-without-name", nullptr, nullptr),
            os::kErrorInvalidParameter);
  EXPECT_EQ(library_.SetCHAPParams(session, nullptr, nullptr, "target", "mutual-without-chap"),
            os::kErrorInvalidParameter);
  EXPECT_EQ(library_.MountTarget(session, "0.0.0.0", "", site_.port(), nullptr), os::kErrorInvalidParameter);

  ScsiCommand ready;
  testing::MakeTestUnitReady(&ready);
  CarrowendRequest* request = library_.CreateRequest(&ready.request, nullptr, nullptr);
  uint32_t wake = 0;
  EXPECT_EQ(library_.SendCommand(session, request, 0, &wake, nullptr), os::kErrorDeviceNotConnected);
  EXPECT_EQ(library_.DispatchEvents(session, nullptr), os::kErrorDeviceNotConnected);
  EXPECT_EQ(library_.CompletionStatus(request), carrowend::kStatusPending);
  EXPECT_EQ(library_.WaitRequest(request, 0), kTimedOut);
  library_.ReleaseRequest(request);

  EXPECT_EQ(library_.UnmountTarget(session, 1), 0u);
  // The handle died with its session.
  EXPECT_EQ(library_.UnmountTarget(session, 1), os::kErrorInvalidHandle);
  EXPECT_EQ(library_.MountTarget(session, "0.0.0.0", "127.0.0.1", site_.port(), nullptr), os::kErrorInvalidHandle);
  EXPECT_EQ(library_.DispatchEvents(session, nullptr), os::kErrorInvalidHandle);
  EXPECT_EQ(library_.IsTargetMounted(session), 0u);
}

TEST_F(CarrowendTest, TheSessionIdAloneMakesTheIsidAndTheLocalAddressIsBound) {
  CarrowendSession* session = NewSession();
  library_.SetSessionID(session, (3 << 8) | 7, 0x31C3);
  ASSERT_EQ(Mount(session, 0, "127.0.0.9"), 0u);
  CarrowendSession* twin = NewSession();
  library_.SetSessionID(twin, (3 << 8) | 7, 0x31C3);
  ASSERT_EQ(library_.UnmountTarget(session, 1), 0u);
  ASSERT_EQ(Mount(twin), 0u);
  const auto sessions = site_.open_disk().Sessions();
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(testing::IsidOf(sessions[0]), "8000030731c3");
  EXPECT_EQ(testing::IsidOf(sessions[1]), "8000030731c3");
  EXPECT_EQ(sessions[0].initiator_ipv4, inet_addr("127.0.0.9"));
  library_.UnmountTarget(twin, 1);
}

TEST_F(CarrowendTest, ReadsWritesAndReportsLunsWithStatusAndSense) {
  CarrowendSession* session = NewSession();
  ASSERT_EQ(Mount(session), 0u);
  Dispatcher dispatcher(library_, session);
  ScsiCommand write, read, beyond, luns;
  testing::MakeWrite(&write, 100, 8, 0xA5);
  testing::MakeRead(&read, 100, 8);
  testing::MakeRead(&beyond, testing::kDiskBlocks + 10, 1);
  testing::MakeReportLuns(&luns);
  EXPECT_EQ(SendAndWait(session, dispatcher, write), 0u);
  EXPECT_EQ(SendAndWait(session, dispatcher, read), 0u);
  EXPECT_EQ(read.data, write.data);
  EXPECT_EQ(read.request.ScsiStatus, 0);
  EXPECT_EQ(SendAndWait(session, dispatcher, beyond), 0u);
  EXPECT_EQ(beyond.request.ScsiStatus, 2);
  EXPECT_EQ(beyond.sense_key(), 5);
  EXPECT_EQ(beyond.asc(), 0x21);
  EXPECT_EQ(SendAndWait(session, dispatcher, luns), 0u);
  EXPECT_EQ(testing::ReportedLuns(luns), std::vector<uint64_t>{0});
  dispatcher.Stop();
  EXPECT_EQ(library_.UnmountTarget(session, 1), 0u);
}

TEST_F(CarrowendTest, SixtyFourRequestsFromEightThreadsEachCompleteOnce) {
  CarrowendSession* session = NewSession();
  ASSERT_EQ(Mount(session), 0u);
  Dispatcher dispatcher(library_, session);
  constexpr int kThreads = 8, kPerThread = 8;
  std::vector<std::unique_ptr<ScsiCommand>> commands(kThreads * kPerThread);
  std::vector<CompletionLog> logs(commands.size());
  Tally tally;
  for (CompletionLog& log : logs) log.tally = &tally;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        const size_t n = size_t(t * kPerThread + i);
        commands[n] = std::make_unique<ScsiCommand>();
        testing::MakeWrite(commands[n].get(), n * 8, 8, uint8_t(n));
        CarrowendRequest* request =
            library_.CreateRequest(&commands[n]->request, CompletionLog::Record, &logs[n]);
        uint32_t wake = 0;
        ASSERT_EQ(library_.SendCommand(session, request, 0, &wake, dispatcher.lock()), 0u);
        if (wake) dispatcher.Wake();
        library_.ReleaseRequest(request);  // as the transport does: the completion still comes
      }
    });
  }
  for (auto& sender : senders) sender.join();
  ASSERT_TRUE(tally.WaitFor(kThreads * kPerThread));
  EXPECT_EQ(library_.RequestsCount(session), 0u);
  dispatcher.Stop();
  for (size_t n = 0; n < logs.size(); ++n) {
    EXPECT_EQ(logs[n].calls, 1) << n;
    EXPECT_EQ(logs[n].last_status, 0u) << n;
    EXPECT_EQ(commands[n]->request.ScsiStatus, 0) << n;
  }
  // Every block holds what its own write carried.
  Dispatcher checker(library_, session);
  for (size_t n = 0; n < logs.size(); n += 9) {
    ScsiCommand read;
    testing::MakeRead(&read, n * 8, 8);
    ASSERT_EQ(SendAndWait(session, checker, read), 0u);
    EXPECT_EQ(read.data, commands[n]->data) << n;
  }
  checker.Stop();
  library_.UnmountTarget(session, 1);
}

TEST_F(CarrowendTest, ReleasingARequestInFlightCancelsItUnlessItHasACompletion) {
  CarrowendSession* session = NewSession();
  ASSERT_EQ(Mount(session), 0u);
  Dispatcher dispatcher(library_, session);
  auto& disk = site_.open_disk().disk();
  disk.HoldTasks(true);
  auto abandoned = std::make_unique<ScsiCommand>();
  testing::MakeRead(abandoned.get(), 0, 1);
  ScsiCommand reported;
  testing::MakeRead(&reported, 1, 1);
  Tally tally;
  CompletionLog log;
  log.tally = &tally;
  CarrowendRequest* waited = library_.CreateRequest(&abandoned->request, nullptr, nullptr);
  CarrowendRequest* called = library_.CreateRequest(&reported.request, CompletionLog::Record, &log);
  uint32_t wake = 0;
  ASSERT_EQ(library_.SendCommand(session, waited, 0, &wake, dispatcher.lock()), 0u);
  ASSERT_EQ(library_.SendCommand(session, called, 0, &wake, dispatcher.lock()), 0u);
  dispatcher.Wake();
  disk.WaitUntilHeld(2);
  // The waiter gives up, as a transport does after its own wait ran out.
  EXPECT_EQ(library_.WaitRequest(waited, 0), kTimedOut);
  library_.ReleaseRequest(waited);
  abandoned.reset();  // nothing may write into it any more
  library_.ReleaseRequest(called);
  EXPECT_EQ(library_.RequestsCount(session), 1u);
  // The target has taken the abort once a later command on the connection has been answered.
  disk.HoldTasks(false);
  ScsiCommand ready;
  testing::MakeTestUnitReady(&ready);
  EXPECT_EQ(SendAndWait(session, dispatcher, ready), 0u);
  EXPECT_EQ(disk.counts().aborts, 1u);
  disk.ReleaseHeld();
  ASSERT_TRUE(tally.WaitFor(1));
  dispatcher.Stop();
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.last_status, 0u);
  library_.UnmountTarget(session, 1);
}

TEST_F(CarrowendTest, ALostConnectionCompletesEverythingAndTheSameSessionMountsAgainWithItsIsid) {
  testing::TcpRelay relay(site_.port());
  CarrowendSession* session = NewSession();
  library_.SetSessionID(session, 0x0102, 0xBEEF);
  ASSERT_EQ(Mount(session, relay.port()), 0u);
  auto& disk = site_.open_disk().disk();
  disk.HoldTasks(true);
  Dispatcher dispatcher(library_, session);
  ScsiCommand commands[6];
  CompletionLog logs[6];
  for (int n = 0; n < 6; ++n) {
    testing::MakeRead(&commands[n], n, 1);
    CarrowendRequest* request = library_.CreateRequest(&commands[n].request, CompletionLog::Record, &logs[n]);
    uint32_t wake = 0;
    ASSERT_EQ(library_.SendCommand(session, request, 0, &wake, dispatcher.lock()), 0u);
    dispatcher.Wake();
    library_.ReleaseRequest(request);
  }
  disk.WaitUntilHeld(6);
  relay.Cut();
  EXPECT_EQ(dispatcher.ended_with(), kLost);
  for (const CompletionLog& log : logs) {
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.last_status, kLost);
  }
  EXPECT_EQ(library_.RequestsCount(session), 0u);
  EXPECT_EQ(library_.IsTargetMounted(session), 0u);
  EXPECT_EQ(library_.DispatchEvents(session, nullptr), kLost);
  disk.ReleaseHeld();
  disk.HoldTasks(false);

  // No reconnect of its own: the caller mounts the same session again.
  ASSERT_EQ(Mount(session, relay.port()), 0u);
  EXPECT_NE(library_.IsTargetMounted(session), 0u);
  Dispatcher again(library_, session);
  ScsiCommand ready;
  testing::MakeTestUnitReady(&ready);
  EXPECT_EQ(SendAndWait(session, again, ready), 0u);
  again.Stop();
  const auto sessions = site_.open_disk().Sessions();
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(testing::IsidOf(sessions[0]), "80000102beef");
  EXPECT_EQ(testing::IsidOf(sessions[1]), "80000102beef");
  library_.UnmountTarget(session, 1);
}

// The ends of a login whose target never finishes its answer: on the injectable clock, which no
// one moves, the login's own time limit never comes; only the unmount can end it.
class LibraryLoginCancelTest : public CarrowendTest {
 protected:
  os::ManualClock clock_;
  os::ScopedClockOverride use_{clock_};
};

TEST_F(LibraryLoginCancelTest, AnUnmountOrDestroyEndsALoginHeldBySilenceAtOnce) {
  enum class End { kUnmount, kUnmountAndRelease, kDestroy };
  struct Case {
    const char* what;
    std::optional<size_t> answered;  // bytes of the login's answer that arrive; none: silence
    End end;
  };
  const Case cases[] = {
      {"a silent target, unmounted", std::nullopt, End::kUnmount},
      {"a silent target, unmounted and released", std::nullopt, End::kUnmountAndRelease},
      {"a silent target, destroyed", std::nullopt, End::kDestroy},
      {"half a PDU, unmounted", 24, End::kUnmount},
      {"half a PDU, destroyed", 24, End::kDestroy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TcpRelay relay(site_.port());
    if (c.answered) {
      relay.SilenceAfter(*c.answered);
    } else {
      relay.Silence();
    }
    CarrowendSession* session = NewSession();
    auto mounted = std::async(std::launch::async, [&] { return Mount(session, relay.port()); });
    // The login request is out, and what the target is to answer of it has arrived.
    ASSERT_TRUE(test_support::Eventually([&] { return !relay.Moved().empty() && relay.IsSilent(); }));
    auto ended = std::async(std::launch::async, [&] {
      return c.end == End::kDestroy ? library_.DestroySession(session)
                                    : library_.UnmountTarget(session, c.end == End::kUnmount ? 0 : 1);
    });
    const bool in_time = mounted.wait_for(std::chrono::minutes(1)) == std::future_status::ready &&
                         ended.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    if (!in_time) clock_.Advance(60000);  // lets a login that only its time limit ends go
    ASSERT_TRUE(in_time) << "the login went on until its time limit";
    EXPECT_EQ(ended.get(), 0u);
    EXPECT_EQ(mounted.get(), os::kErrorCancelled);
    EXPECT_EQ(library_.IsTargetMounted(session), 0u);
    if (c.end == End::kUnmount) {
      // The session itself lives on: a later mount logs in, to a target that answers.
      EXPECT_EQ(Mount(session), 0u);
      EXPECT_NE(library_.IsTargetMounted(session), 0u);
      EXPECT_EQ(library_.DestroySession(session), 0u);
    } else {
      EXPECT_EQ(Mount(session), os::kErrorInvalidHandle);
      EXPECT_EQ(library_.DestroySession(session), os::kErrorInvalidHandle);  // destroyed twice
    }
  }
  EXPECT_TRUE(test_support::Eventually([&] { return site_.open_disk().LiveSessions() == 0; }));
}

TEST_F(LibraryLoginCancelTest, RequestsInFlightEndWithAbortedOnceAtTheUnmount) {
  CarrowendSession* session = NewSession();
  ASSERT_EQ(Mount(session), 0u);
  auto dispatcher = std::make_unique<Dispatcher>(library_, session);
  auto& disk = site_.open_disk().disk();
  disk.HoldTasks(true);
  constexpr int kCalled = 3;
  ScsiCommand commands[kCalled + 1];
  CompletionLog logs[kCalled];
  Tally tally;
  for (int n = 0; n < kCalled; ++n) {
    logs[n].tally = &tally;
    testing::MakeRead(&commands[n], n, 1);
    CarrowendRequest* request = library_.CreateRequest(&commands[n].request, CompletionLog::Record, &logs[n]);
    uint32_t wake = 0;
    ASSERT_EQ(library_.SendCommand(session, request, 0, &wake, dispatcher->lock()), 0u);
    dispatcher->Wake();
    library_.ReleaseRequest(request);
  }
  // And one the sender waits for, as a synchronous transport call does.
  testing::MakeRead(&commands[kCalled], kCalled, 1);
  CarrowendRequest* waited = library_.CreateRequest(&commands[kCalled].request, nullptr, nullptr);
  uint32_t wake = 0;
  ASSERT_EQ(library_.SendCommand(session, waited, 0, &wake, dispatcher->lock()), 0u);
  dispatcher->Wake();
  disk.WaitUntilHeld(kCalled + 1);
  auto waiting = std::async(std::launch::async, [&] { return library_.WaitRequest(waited, 10000); });

  // The target may hold its answer to the logout behind the held tasks: they go once every
  // request has been reported.
  auto destroyed = std::async(std::launch::async, [&] { return library_.DestroySession(session); });
  ASSERT_TRUE(tally.WaitFor(kCalled));
  ASSERT_EQ(waiting.wait_for(std::chrono::minutes(1)), std::future_status::ready);
  EXPECT_EQ(waiting.get(), kDone);
  EXPECT_EQ(library_.CompletionStatus(waited), os::kErrorOperationAborted);
  for (const CompletionLog& log : logs) {
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.last_status, os::kErrorOperationAborted);
  }
  disk.ReleaseHeld();
  disk.HoldTasks(false);
  clock_.Advance(10000);  // past the logout's own limit, should the target not answer it
  ASSERT_EQ(destroyed.wait_for(std::chrono::minutes(1)), std::future_status::ready);
  EXPECT_EQ(destroyed.get(), 0u);
  dispatcher.reset();
  library_.ReleaseRequest(waited);
  EXPECT_EQ(library_.RequestsCount(session), 0u);  // a stale handle counts nothing
  EXPECT_EQ(library_.DestroySession(session), os::kErrorInvalidHandle);
}

TEST_F(LibraryLoginCancelTest, MountsAndUnmountsFromManyThreadsLeaveNoLoginBehind) {
  CarrowendSession* session = NewSession();
  constexpr int kThreads = 8, kRounds = 12;
  std::atomic<int> unexpected{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const uint32_t result = (t + round) % 2 == 0 ? Mount(session) : library_.UnmountTarget(session, 0);
        if (result != 0 && result != os::kErrorCancelled) ++unexpected;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(unexpected, 0);
  // Whatever the last word was, one destroy ends it, and the target keeps no session.
  EXPECT_EQ(library_.DestroySession(session), 0u);
  EXPECT_EQ(library_.DestroySession(session), os::kErrorInvalidHandle);
  EXPECT_TRUE(test_support::Eventually([&] { return site_.open_disk().LiveSessions() == 0; }));
}

TEST_F(CarrowendTest, AReleasedHandleNeverReachesALaterSession) {
  // Sessions made one after the other often live at the same address: the handle of a
  // released one must still be refused, not taken for the new one.
  for (int round = 0; round < 16; ++round) {
    CarrowendSession* released = NewSession();
    ASSERT_EQ(library_.DestroySession(released), 0u);
    CarrowendSession* live = NewSession();
    ASSERT_EQ(Mount(live), 0u);
    EXPECT_NE(live, released);
    EXPECT_EQ(library_.UnmountTarget(released, 1), os::kErrorInvalidHandle);
    EXPECT_NE(library_.IsTargetMounted(live), 0u) << round;
    ASSERT_EQ(library_.DestroySession(live), 0u);
  }
}

}  // namespace
}  // namespace initiator
