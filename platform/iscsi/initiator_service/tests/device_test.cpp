// The devices of a session and the pass-through calls on them: port numbers, the hook that
// delays a session's devices, reads, writes and REPORT LUNS with status and sense, many
// threads at once, a session that loses its connection and comes back by itself, and how long a
// request waits for a lost connection, and how long a lost session pauses between its logins.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "platform/iscsi/initiator_service/tests/service_fixture.h"
#include "platform/iscsi/testing/tcp_relay.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"

namespace initiator::service {
namespace {

TEST_F(ServiceTest, EachLunIsADeviceWithAPortNumberOfItsOwn) {
  StartService();
  UniqueId first{}, second{};
  ASSERT_EQ(Login(testing::kOpenTarget, Options::None(), &first), 0u);
  ASSERT_EQ(Login(testing::kOpenTarget, Options::None(), &second), 0u);
  std::set<uint8_t> ports;
  for (const UniqueId& session : {first, second}) {
    const auto devices = Devices(session);
    ASSERT_EQ(devices.size(), 2u);
    for (const DeviceOnSession& device : devices) {
      ports.insert(device.Address.PortNumber);
      EXPECT_EQ(std::string(device.DevicePath), "\\\\.\\Scsi" + std::to_string(device.Address.PortNumber) + ":");
      EXPECT_EQ(device.Address.Length, sizeof(ScsiAddress));
      EXPECT_STREQ(device.TargetName, testing::kOpenTarget);
    }
    EXPECT_EQ(devices[0].Address.Lun, 0);
    EXPECT_EQ(devices[1].Address.Lun, 1);
  }
  EXPECT_EQ(ports.size(), 4u);
  uint32_t room = 1;
  DeviceOnSession one{};
  EXPECT_EQ(library_.GetDevicesForSession(&first, &room, &one), os::kErrorInsufficientBuffer);
  EXPECT_EQ(room, 2u);
  ScsiPort* port = nullptr;
  EXPECT_EQ(library_.OpenScsiPort(200, &port), os::kErrorFileNotFound);
}

TEST_F(ServiceTest, TheDelayHookHidesASessionsDevicesForItsQueries) {
  StartService();
  const TestHooks hooks{0, 2};
  library_.SetTestHooks(&hooks);
  UniqueId session{};
  ASSERT_EQ(Login(testing::kOpenTarget, Options::None(), &session), 0u);
  for (const size_t expected : {0u, 0u, 2u, 2u}) {
    uint32_t count = 4;
    DeviceOnSession devices[4];
    ASSERT_EQ(library_.GetDevicesForSession(&session, &count, devices), 0u);
    EXPECT_EQ(count, expected);
  }
  const TestHooks never{0, 0xFFFFFFFF};
  library_.SetTestHooks(&never);
  uint32_t count = 4;
  DeviceOnSession devices[4];
  ASSERT_EQ(library_.GetDevicesForSession(&session, &count, devices), 0u);
  EXPECT_EQ(count, 0u);
}

TEST_F(ServiceTest, PassThroughReadsWritesAndReportsLunsWithStatusAndSense) {
  StartService();
  UniqueId session{};
  ASSERT_EQ(Login(testing::kOpenTarget, Options::None(), &session), 0u);
  ScsiPort* port = OpenLunZero(session);
  ASSERT_NE(port, nullptr);
  testing::ScsiCommand write, read, beyond, luns, other_lun;
  testing::MakeWrite(&write, 33, 4, 0x3C);
  testing::MakeRead(&read, 33, 4);
  testing::MakeRead(&beyond, testing::kDiskBlocks, 1);
  testing::MakeReportLuns(&luns);
  testing::MakeRead(&other_lun, 33, 4);
  other_lun.request.Lun = 1;  // the LUN on the session, as on the platform's adapter
  EXPECT_EQ(Send(port, write), 0u);
  EXPECT_EQ(Send(port, read), 0u);
  EXPECT_EQ(read.data, write.data);
  EXPECT_EQ(Send(port, beyond), 0u);
  EXPECT_EQ(beyond.request.ScsiStatus, 2);
  EXPECT_EQ(beyond.sense_key(), 5);
  EXPECT_EQ(beyond.asc(), 0x21);
  EXPECT_EQ(Send(port, luns), 0u);
  EXPECT_EQ(testing::ReportedLuns(luns), (std::vector<uint64_t>{0, 1}));
  EXPECT_EQ(Send(port, other_lun), 0u);
  EXPECT_NE(other_lun.data, write.data);  // LUN 1 is another disk

  struct MalformedCase {
    const char* description;
    void (*spoil)(ScsiPassThroughRequest&);
  } cases[] = {
      {"a header of another length", [](ScsiPassThroughRequest& r) { r.Length = 44; }},
      {"another path", [](ScsiPassThroughRequest& r) { r.PathId = 1; }},
      {"another target id", [](ScsiPassThroughRequest& r) { r.TargetId = 3; }},
      {"no CDB", [](ScsiPassThroughRequest& r) { r.CdbLength = 0; }},
  };
  for (const auto& c : cases) {
    testing::ScsiCommand command;
    testing::MakeRead(&command, 0, 1);
    c.spoil(command.request);
    EXPECT_EQ(Send(port, command), os::kErrorInvalidParameter) << c.description;
  }
  uint32_t returned = 0;
  EXPECT_EQ(library_.ScsiPassThrough(port, &read.request, 40, 40, &returned), os::kErrorInvalidParameter);

  ASSERT_EQ(library_.LogoutTarget(&session), 0u);
  EXPECT_EQ(Send(port, read), os::kErrorDeviceNotConnected);
  EXPECT_EQ(library_.CloseScsiPort(port), 0u);
  EXPECT_EQ(library_.CloseScsiPort(port), os::kErrorInvalidHandle);
  EXPECT_EQ(Send(port, read), os::kErrorInvalidHandle);
}

TEST_F(ServiceTest, ManyThreadsRequestsAreInFlightAtOnceAndEachCompletesOnce) {
  StartService();
  UniqueId session{};
  ASSERT_EQ(Login(testing::kOpenTarget, Options::None(), &session), 0u);
  ScsiPort* port = OpenLunZero(session);
  ASSERT_NE(port, nullptr);
  auto& disk = site_.open_disk().disk();
  constexpr int kThreads = 8, kPerThread = 8;
  std::atomic<int> good{0};
  disk.HoldTasks(true);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        testing::ScsiCommand write;
        testing::MakeWrite(&write, uint64_t(t * kPerThread + i) * 2, 2, uint8_t(t * kPerThread + i));
        if (Send(port, write) == 0 && write.request.ScsiStatus == 0) ++good;
      }
    });
  }
  disk.WaitUntilHeld(kThreads);  // one request of every thread is in flight at the same time
  disk.HoldTasks(false);
  disk.ReleaseHeld();
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good, kThreads * kPerThread);
  for (int n = 0; n < kThreads * kPerThread; n += 7) {
    testing::ScsiCommand read;
    testing::MakeRead(&read, uint64_t(n) * 2, 2);
    ASSERT_EQ(Send(port, read), 0u);
    EXPECT_EQ(read.data, std::vector<uint8_t>(read.data.size(), uint8_t(n))) << n;
  }
}

TEST_F(ServiceTest, ALostConnectionComesBackByItselfWithTheSameIsid) {
  testing::TcpRelay relay(site_.port());
  StartService();
  UniqueId session{};
  ASSERT_EQ(Login(testing::kOpenTarget, Options::None(), &session, false, relay.port()), 0u);
  ScsiPort* port = OpenLunZero(session);
  ASSERT_NE(port, nullptr);
  auto& disk = site_.open_disk().disk();
  disk.HoldTasks(true);
  uint32_t in_flight_result = 0;
  std::thread caught([&] {
    testing::ScsiCommand read;
    testing::MakeRead(&read, 0, 1);
    in_flight_result = Send(port, read);
  });
  disk.WaitUntilHeld(1);
  relay.Cut();
  caught.join();
  EXPECT_EQ(in_flight_result, os::kErrorDeviceNotConnected);
  disk.HoldTasks(false);
  disk.ReleaseHeld();

  // A request made now waits for the session to log in again, within its own time-out.
  testing::ScsiCommand write, read;
  testing::MakeWrite(&write, 5, 1, 0x77);
  testing::MakeRead(&read, 5, 1);
  EXPECT_EQ(Send(port, write), 0u);
  EXPECT_EQ(Send(port, read), 0u);
  EXPECT_EQ(read.data, write.data);
  const auto seen = site_.open_disk().Sessions();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(testing::IsidOf(seen.front()), testing::IsidOf(seen.back()));
  const auto sessions = Sessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].ConnectionCount, 1u);
}

// A session whose target has gone pauses 1 s before its next login, then each time twice as
// long up to the service's retry limit (which bounds the first pause too). Its target is away
// for two logins, refusing the connection and then closing it unanswered; the service is
// logged in to it again once the clock has moved on by the two pauses the limit allows, where
// the pauses without it (1 s, then 2 s) would still hold the next login back.
class RetryLimitTest : public ServiceTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  void TearDown() override {
    library_.SetRetryLimit(kDefaultRetryLimitMs);
    ServiceTest::TearDown();
  }
};

TEST_P(RetryLimitTest, ALostSessionPausesNoLongerThanTheLimitBetweenItsLogins) {
  const uint32_t limit = GetParam();
  const uint32_t first_pause = std::min(1000u, limit);
  const uint32_t second_pause = std::min(2 * first_pause, limit);
  os::ScopedClockOverride on_the_clock(clock_);
  library_.SetRetryLimit(limit);
  auto relay = std::make_unique<testing::TcpRelay>(site_.port());
  const uint16_t portal = relay->port();
  StartService();
  UniqueId session{};
  ASSERT_EQ(Login(testing::kOpenTarget, Options::None(), &session, false, portal), 0u);
  relay.reset();  // the connection is cut, and nothing listens at the portal
  ASSERT_NO_FATAL_FAILURE(AwaitPause(1));
  // A portal that takes the connection and closes it (there is no port 0 to relay it to): a
  // login that fails otherwise.
  relay = std::make_unique<testing::TcpRelay>(0, portal);
  ASSERT_EQ(relay->port(), portal);
  clock_.Advance(first_pause);
  ASSERT_NO_FATAL_FAILURE(AwaitPause(2));
  relay.reset();  // the portal is free again for the target's own relay
  relay = std::make_unique<testing::TcpRelay>(site_.port(), portal);
  ASSERT_EQ(relay->port(), portal);
  clock_.Advance(second_pause);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Sessions().at(0).ConnectionCount != 1) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the session did not log in again";
    std::this_thread::yield();
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, RetryLimitTest, ::testing::Values(300u, 1500u));

// A session whose target has gone holds a request for its next login only within the request's
// own time-out counted from the loss: one made a second after the loss with a 3 s time-out is
// held for the two seconds left of it, not a moment more or less, and then times out (1460); one
// made once the link has been down longer than its time-out is refused at once, as a device that
// is gone (1167), instead of every caller waiting its whole time-out anew. The time is the
// manual clock's: what the test sees is which waits are still held as it moves the clock.
TEST_F(ServiceTest, ARequestIsHeldForALostConnectionWithinItsTimeOutCountedFromTheLoss) {
  os::ScopedClockOverride on_the_clock(clock_);
  auto relay = std::make_unique<testing::TcpRelay>(site_.port());
  StartService();
  UniqueId session{};
  ASSERT_EQ(Login(testing::kOpenTarget, Options::None(), &session, false, relay->port()), 0u);
  ScsiPort* port = OpenLunZero(session);
  ASSERT_NE(port, nullptr);
  // The target goes away: its connection is cut and no new one is taken.
  relay->Cut();
  relay.reset();
  // From here the session's driver alone waits on the clock, between its logins, which find
  // nobody at the portal; a request held for the next login is the second wait.
  ASSERT_NO_FATAL_FAILURE(AwaitPause(1));
  ASSERT_EQ(Sessions().at(0).ConnectionCount, 0u) << "the session saw its connection go";
  clock_.Advance(1000);

  // A request on a thread of its own: its result once the thread has ended.
  struct Request {
    testing::ScsiCommand command;
    uint32_t result = 0;
    os::Thread thread;
  };
  const auto send = [&](Request& request, uint32_t timeout_s) {
    testing::MakeRead(&request.command, 0, 1);
    request.command.request.TimeOutValue = timeout_s;
    return request.thread.Start([&] {
      request.result = Send(port, request.command);
      return 0u;
    });
  };
  // Lets a request that is wrongly still held end, so that the test fails instead of hanging.
  const auto release = [&](Request& request) {
    while (request.thread.Join(0) == os::kWaitTimeout) clock_.Advance(1000);
  };

  Request held;
  ASSERT_EQ(send(held, 3), os::kErrorSuccess);
  EXPECT_TRUE(clock_.AwaitBlockedWaitersStillDueUnless(2, held.thread)) << "the request was not held";
  clock_.Advance(1999);
  EXPECT_TRUE(clock_.AwaitBlockedWaitersStillDueUnless(2, held.thread)) << "held for less than 3 s from the loss";
  clock_.Advance(1);
  EXPECT_FALSE(clock_.AwaitBlockedWaitersStillDueUnless(2, held.thread)) << "held past 3 s from the loss";
  release(held);
  EXPECT_EQ(held.result, os::kErrorTimeout);

  Request refused;
  ASSERT_EQ(send(refused, 1), os::kErrorSuccess);
  EXPECT_FALSE(clock_.AwaitBlockedWaitersStillDueUnless(2, refused.thread)) << "held again";
  release(refused);
  EXPECT_EQ(refused.result, os::kErrorDeviceNotConnected);
}

}  // namespace
}  // namespace initiator::service
