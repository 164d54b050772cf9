// Carrowend between two storage nodes, as node 1's partner channel uses it to reach node 2:
// mounts with and without CHAP from node 1's address, reads, writes and REPORT LUNS, many
// requests in flight, and a kill -9 of node 2's service with the same session mounting again.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/iscsi/testing/carrowend_library.h"
#include "platform/iscsi/testing/scsi_commands.h"
#include "platform/iscsi/tests/nodes_fixture.h"
#include "platform/os/sync.h"

namespace initiator::e2e {
namespace {

// Expected both from DispatchEvents, once the session's connection is gone, and as the completion
// status of each request that went down with it.
constexpr uint32_t kLost = 1236;

// Completions of requests sent with a completion routine, counted so a test can wait for them.
struct Completions {
  // Guards calls and statuses: Record writes them on whatever thread the library completes a
  // request on, while WaitAll reads them on the test's.
  std::mutex lock;
  std::condition_variable changed;
  // Counted rather than flagged, so a request completed twice shows as 2 and fails the tests'
  // check for exactly 1.
  std::vector<int> calls;
  std::vector<uint32_t> statuses;

  explicit Completions(size_t count) : calls(count), statuses(count) {}
  // The context of one request. The library keeps only its address, so the tests size their vector
  // of slots before the first send and never grow it while requests are outstanding.
  struct Slot {
    Completions* owner;
    size_t index;
  };
  static void Record(void* context, uint32_t status) {
    auto* slot = static_cast<Slot*>(context);
    std::lock_guard<std::mutex> hold(slot->owner->lock);
    ++slot->owner->calls[slot->index];
    slot->owner->statuses[slot->index] = status;
    slot->owner->changed.notify_all();
  }
  // False when some request has not completed within 60 seconds. It waits for at least one call
  // each, not exactly one, so a double completion ends the wait and is then caught by the caller's
  // own check.
  bool WaitAll() {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, std::chrono::seconds(60), [&] {
      return std::all_of(calls.begin(), calls.end(), [](int c) { return c > 0; });
    });
  }
};

class CarrowendE2eTest : public NodesTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base only returns from the base's SetUp; the wrapper makes this one
    // stop too, instead of going on without nodes.
    ASSERT_NO_FATAL_FAILURE(NodesTest::SetUp());
    ASSERT_EQ(library_.Load(), os::kErrorSuccess) << library_.error_text();
  }

  // Only prepares the session; nothing is sent to the target before Mount. Name and ID are the
  // same each time, so the mount cases unmount one session before they create the next.
  CarrowendSession* Session(const std::string& target) {
    CarrowendSession* session = library_.CreateSession("iqn.2026-12.local.lumivane:node1-partner", target.c_str());
    library_.SetSessionID(session, 0x0100, 0x4C56);
    return session;
  }

  uint32_t Mount(CarrowendSession* session) {
    return library_.MountTarget(session, own().address.c_str(), partner().address.c_str(), partner().iscsi_port,
                                &lock_);
  }

  // One synchronous exchange, the caller driving the session itself.
  uint32_t Exchange(CarrowendSession* session, testing::ScsiCommand& command) {
    // Without a completion routine nothing announces the end, so the loop below asks WaitRequest
    // for it.
    CarrowendRequest* request = library_.CreateRequest(&command.request, nullptr, nullptr);
    uint32_t wake = 0;
    uint32_t result = library_.SendCommand(session, request, 10000, &wake, &lock_);
    // The wait of 0 only looks. The answer is brought in by DispatchEvents on this same thread, so
    // a blocking wait here would hold up the very thread that has to complete the request.
    while (result == 0 && library_.WaitRequest(request, 0) != 0) {
      if (const uint32_t dispatched = library_.DispatchEvents(session, &lock_); dispatched != 0) result = dispatched;
    }
    // 0 says that the exchange itself worked. What the target made of the command is in
    // ScsiStatus, which callers check separately.
    if (result == 0) result = library_.CompletionStatus(request);
    library_.ReleaseRequest(request);
    return result;
  }

  testing::CarrowendLibrary library_;
  os::RecursiveMutex lock_;
};

TEST_F(CarrowendE2eTest, MountsWithoutAuthenticationWithChapAndWithMutualChap) {
  struct MountCase {
    const char* description;
    std::string target;
    const char *name, *secret, *mutual_name, *mutual_secret;
    uint32_t expected;
  } cases[] = {
      {"no authentication", partner().demo_target, nullptr, nullptr, nullptr, nullptr, 0},
      {"CHAP", kChapTarget, kChapName, kChapSecret, nullptr, nullptr, 0},
      {"mutual CHAP", kMutualTarget, kChapName, kChapSecret, kTargetChapName, kTargetChapSecret, 0},
      {"a wrong secret", kChapTarget, kChapName, "wrong-secret-56", nullptr, nullptr, os::kErrorLogonFailure},
      {"a target proving another secret", kMutualTarget, kChapName, kChapSecret, kTargetChapName,
       "wrong-secret-78", os::kErrorLogonFailure},
  };
  for (const auto& c : cases) {
    CarrowendSession* session = Session(c.target);
    ASSERT_EQ(library_.SetCHAPParams(session, c.name, c.secret, c.mutual_name, c.mutual_secret), 0u);
    EXPECT_EQ(Mount(session), c.expected) << c.description;
    // A refused mount leaves no session to send a command over.
    if (c.expected == 0) {
      testing::ScsiCommand ready;
      testing::MakeTestUnitReady(&ready);
      EXPECT_EQ(Exchange(session, ready), 0u) << c.description;
      EXPECT_EQ(ready.request.ScsiStatus, 0) << c.description;
    }
    library_.UnmountTarget(session, 1);
  }
}

TEST_F(CarrowendE2eTest, ReadsWritesAndReportsLunsWithStatusAndSense) {
  CarrowendSession* session = Session(partner().demo_target);
  ASSERT_EQ(Mount(session), 0u);
  testing::ScsiCommand write, read, beyond, luns;
  // Eight blocks of 512 bytes: 4 KiB at LBA 2048, which the read below fetches again.
  testing::MakeWrite(&write, 2048, 8, 0x6B);
  testing::MakeRead(&read, 2048, 8);
  // Block 2^40 lies 512 TiB into the disk, far past its end.
  testing::MakeRead(&beyond, 1ull << 40, 1);
  testing::MakeReportLuns(&luns);
  EXPECT_EQ(Exchange(session, write), 0u);
  EXPECT_EQ(write.request.ScsiStatus, 0);
  EXPECT_EQ(Exchange(session, read), 0u);
  EXPECT_EQ(read.data, write.data);
  // The exchange succeeds although the target refuses the read: the refusal comes as CHECK
  // CONDITION (2) with sense key ILLEGAL REQUEST (5) and "LBA out of range" (0x21).
  EXPECT_EQ(Exchange(session, beyond), 0u);
  EXPECT_EQ(beyond.request.ScsiStatus, 2);
  EXPECT_EQ(beyond.sense_key(), 5);
  EXPECT_EQ(beyond.asc(), 0x21);
  EXPECT_EQ(Exchange(session, luns), 0u);
  EXPECT_EQ(testing::ReportedLuns(luns), std::vector<uint64_t>{0});
  library_.UnmountTarget(session, 1);
}

TEST_F(CarrowendE2eTest, SixtyFourRequestsFromEightThreadsEachCompleteOnce) {
  CarrowendSession* session = Session(partner().demo_target);
  ASSERT_EQ(Mount(session), 0u);
  constexpr size_t kThreads = 8, kPerThread = 8, kAll = kThreads * kPerThread;
  // Sized before any thread starts. Each sender touches only its own elements, so they need no
  // lock, and each command stays at one address while the library works on it.
  std::vector<std::unique_ptr<testing::ScsiCommand>> commands(kAll);
  Completions completions(kAll);
  std::vector<Completions::Slot> slots(kAll);
  std::atomic<bool> sending{true};
  // The flag keeps the loop alive while nothing is outstanding, such as before the first send; the
  // count then keeps it going until the last answer is in.
  std::thread dispatcher([&] {
    while (sending || library_.RequestsCount(session) > 0) library_.DispatchEvents(session, &lock_);
  });
  std::vector<std::thread> senders;
  for (size_t t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (size_t i = 0; i < kPerThread; ++i) {
        const size_t n = t * kPerThread + i;
        commands[n] = std::make_unique<testing::ScsiCommand>();
        // Each request has blocks and a fill byte of its own: thread 7's last one is n = 63, which
        // writes LBA 504 to 511 with 64.
        testing::MakeWrite(commands[n].get(), n * 8, 8, uint8_t(n + 1));
        slots[n] = {&completions, n};
        CarrowendRequest* request = library_.CreateRequest(&commands[n]->request, Completions::Record, &slots[n]);
        uint32_t wake = 0;
        EXPECT_EQ(library_.SendCommand(session, request, 10000, &wake, &lock_), 0u);
        library_.ReleaseRequest(request);
      }
    });
  }
  for (auto& sender : senders) sender.join();
  // Cleared only after every sender is done. Earlier, the dispatcher could find the count at 0
  // between two sends and leave, with nobody to drive the later requests.
  sending = false;
  ASSERT_TRUE(completions.WaitAll());
  dispatcher.join();
  for (size_t n = 0; n < kAll; ++n) {
    EXPECT_EQ(completions.calls[n], 1) << n;
    EXPECT_EQ(completions.statuses[n], 0u) << n;
  }
  testing::ScsiCommand read;
  testing::MakeRead(&read, 63 * 8, 8);
  ASSERT_EQ(Exchange(session, read), 0u);
  EXPECT_EQ(read.data, commands[63]->data);
  library_.UnmountTarget(session, 1);
}

TEST_F(CarrowendE2eTest, AKilledTargetCompletesWhatIsOutstandingAndTheSameSessionMountsAgain) {
  CarrowendSession* session = Session(partner().demo_target);
  ASSERT_EQ(Mount(session), 0u);
  testing::ScsiCommand before;
  testing::MakeWrite(&before, 4096, 8, 0x5E);
  ASSERT_EQ(Exchange(session, before), 0u);

  // Large writes keep requests outstanding while the partner's service is killed.
  constexpr size_t kWrites = 32;
  std::vector<std::unique_ptr<testing::ScsiCommand>> writes(kWrites);
  Completions completions(kWrites);
  std::vector<Completions::Slot> slots(kWrites);
  for (size_t n = 0; n < kWrites; ++n) {
    writes[n] = std::make_unique<testing::ScsiCommand>();
    // 1 MiB each, end to end: the first starts at LBA 8192, the last (n = 31) at 71680. None
    // touches the blocks at 4096 that are compared after the restart.
    testing::MakeWrite(writes[n].get(), 8192 + n * 2048, 2048, uint8_t(n));
    slots[n] = {&completions, n};
    CarrowendRequest* request = library_.CreateRequest(&writes[n]->request, Completions::Record, &slots[n]);
    uint32_t wake = 0;
    ASSERT_EQ(library_.SendCommand(session, request, 0, &wake, &lock_), 0u);
    library_.ReleaseRequest(request);
  }
  nodes_.Kill(2);
  // A result of 0 means that the session still lives, so the loop takes in whatever answers had
  // arrived and stops at the first failure.
  uint32_t dispatched = 0;
  while (dispatched == 0) dispatched = library_.DispatchEvents(session, &lock_);
  EXPECT_EQ(dispatched, kLost);
  ASSERT_TRUE(completions.WaitAll());
  size_t lost = 0;
  for (size_t n = 0; n < kWrites; ++n) {
    EXPECT_EQ(completions.calls[n], 1) << n;
    // A write answered before the kill may have succeeded; the others must report the loss.
    EXPECT_TRUE(completions.statuses[n] == 0 || completions.statuses[n] == kLost) << completions.statuses[n];
    lost += completions.statuses[n] == kLost;
  }
  // With nothing lost, the kill would have met an idle session and the test would have shown
  // nothing.
  EXPECT_GT(lost, 0u);
  // The loss alone empties and unmounts the session; the test mounts it again without an
  // UnmountTarget in between.
  EXPECT_EQ(library_.RequestsCount(session), 0u);
  EXPECT_EQ(library_.IsTargetMounted(session), 0u);
  EXPECT_NE(Mount(session), 0u);  // nobody there

  std::string error;
  ASSERT_TRUE(nodes_.Start(2, &error)) << error;
  ASSERT_EQ(Mount(session), 0u);
  testing::ScsiCommand after;
  testing::MakeRead(&after, 4096, 8);
  ASSERT_EQ(Exchange(session, after), 0u);
  EXPECT_EQ(after.data, before.data);
  library_.UnmountTarget(session, 1);
}

}  // namespace
}  // namespace initiator::e2e
