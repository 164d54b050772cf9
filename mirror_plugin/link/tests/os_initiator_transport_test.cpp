// The transport over the operating system's initiator service, hosted in this process as a node
// hosts it, against a scripted partner: mounts with each CHAP kind under the plug-in's own
// initiator name (the node's name untouched), the refusals, the device search and the service
// check on the service's test hooks with the injectable clock, a mount woken by a stopping
// channel, and the housekeeping of the device core and module start-up.
#include <gtest/gtest.h>

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <condition_variable>
#include <thread>
#include <vector>
#include <string>

#include "mirror_plugin/link/partner_channel_manager.h"
#include "mirror_plugin/link/partner_requests.h"
#include "mirror_plugin/link/tests/completion_seen.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/link/transport/os_initiator_transport.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "platform/iscsi/testing/initiator_service_library.h"
#include "platform/os/clock.h"
#include "platform/os/tests/temp_folder.h"

namespace duplane {
namespace {

namespace svc = initiator::service;

constexpr char kPauseLine[] = "Getting device for iScsi session sleep 1000 ms";
constexpr char kServiceWaitLine[] = "Waiting 1000 msec";

class OsTransportTest : public ScriptedPartnerTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(service_.Load(), 0u) << service_.error_text();
    ASSERT_EQ(service_.Start(state_.path().c_str()), 0u);
    ASSERT_EQ(CMSInitiatorISCSITransport::InitializeMSInitiatorCore(), 0u);
  }
  void TearDown() override {
    SetHooks(0, 0);
    service_.Stop();
  }
  void SetHooks(uint32_t not_running, uint32_t device_delay) {
    const svc::TestHooks hooks{not_running, device_delay};
    service_.SetTestHooks(&hooks);
  }
  size_t Lines(const std::string& text) {
    const auto messages = logger_.Messages();
    return std::count_if(messages.begin(), messages.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  }
  std::string NodeName() {
    std::string name;
    EXPECT_EQ(CMSInitiatorISCSITransport::GetCurrentInitiatorName(&name), 0u);
    return name;
  }
  // Runs `work` on a thread while moving `clock` on a second at a time, as long as it runs;
  // the clock moves only once `ready` holds.
  template <typename Work, typename Ready>
  uint32_t UnderClock(os::ManualClock& clock, Work work, Ready ready) {
    auto running = std::async(std::launch::async, work);
    while (running.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
      if (ready()) clock.Advance(kInitiatorPauseMilliseconds);
    }
    return running.get();
  }
  template <typename Work>
  uint32_t UnderClock(os::ManualClock& clock, Work work) {
    return UnderClock(clock, work, [] { return true; });
  }
  // The service has found the LUN of the test's one session (its device has port number 1), so
  // a query of the session's devices that the hooks let through finds it.
  bool SessionDeviceKnown() {
    svc::ScsiPort* port = nullptr;
    if (service_.OpenScsiPort(1, &port) != 0) return false;
    service_.CloseScsiPort(port);
    return true;
  }

  os::testing::TempFolder state_;
  initiator::testing::InitiatorServiceLibrary service_;
  duplane::testing::CaptureLogger logger_;
  duplane::testing::ScopedServiceLogger scoped_{&logger_};
};

TEST_F(OsTransportTest, MountsWithEachChapKindUnderItsOwnNameAndLeavesTheNodeNameAlone) {
  const std::string node_name = NodeName();
  for (const uint32_t kind : {kChapNone, kChapOneWay, kChapMutual}) {
    SCOPED_TRACE(kind);
    duplane::testing::ScriptedPartner partner;
    if (kind != kChapNone) {
      partner.RequireChap(kChapUser, kChapSecret, kind == kChapMutual ? kTargetUser : "",
                          kind == kChapMutual ? kTargetSecret : "");
    }
    std::string error;
    ASSERT_TRUE(partner.Start(&error, "127.0.0.1", 0)) << error;
    CMSInitiatorISCSITransport transport;
    ASSERT_EQ(transport.MountTarget(PartnerConnection(partner.port()), Chap(kind)), 0u);
    EXPECT_TRUE(transport.IsTargetMounted());
    EXPECT_TRUE(CMSInitiatorISCSITransport::IsTargetSessionExist(testing::kPartnerTarget,
                                                                 kOwnInitiator));
    EXPECT_EQ(NodeName(), node_name);
    ScsiPassThroughRequest request = TestUnitReady(15);
    EXPECT_EQ(transport.SendCDB2Target(&request), 0u);
    EXPECT_EQ(request.ScsiStatus, 0u);
    EXPECT_EQ(transport.UnmountTarget(), 0u);
    EXPECT_FALSE(transport.IsTargetMounted());
    EXPECT_EQ(transport.SendCDB2Target(&request), 6u);
    EXPECT_TRUE(Eventually([&] { return partner.lun().LiveSessions() == 0; }));
  }
}

TEST_F(OsTransportTest, RefusalsLeaveTheObjectNotMounted) {
  StartPartner(kChapOneWay);
  CMSInitiatorISCSITransport transport;
  ConnParams connection = PartnerConnection(partner_.port(), "");
  EXPECT_EQ(transport.MountTarget(connection, Chap(kChapOneWay)), 487u);
  std::memset(connection.szIPAddress, 'a', sizeof connection.szIPAddress - 1);
  EXPECT_EQ(transport.MountTarget(connection, Chap(kChapOneWay)), 87u);
  CHAPAuthParams wrong = Chap(kChapOneWay);
  Put(wrong.szChapPassword, "not-the-secret-1");
  EXPECT_EQ(transport.MountTarget(PartnerConnection(partner_.port()), wrong), 1326u);
  EXPECT_FALSE(transport.IsTargetMounted());

  ASSERT_EQ(transport.MountTarget(PartnerConnection(partner_.port()), Chap(kChapOneWay)), 0u);
  // A second mount is refused and logs the first session out.
  EXPECT_EQ(transport.MountTarget(PartnerConnection(partner_.port()), Chap(kChapOneWay)), 31u);
  EXPECT_FALSE(transport.IsTargetMounted());
  EXPECT_FALSE(CMSInitiatorISCSITransport::IsTargetSessionExist(testing::kPartnerTarget,
                                                                kOwnInitiator));
  // The secret never reaches the log.
  for (const std::string& line : logger_.Messages()) {
    EXPECT_EQ(line.find(kChapSecret), std::string::npos) << line;
  }
}

TEST_F(OsTransportTest, TheSessionsDeviceIsSearchedThirtyTimesASecondApart) {
  StartPartner();
  struct Case {
    uint32_t delay;  // queries that report no device
    uint32_t result;
    size_t pauses;
  };
  for (const Case& c : {Case{2, 0, 2}, Case{0xFFFFFFFF, 1168, kDeviceSearchTries}}) {
    SCOPED_TRACE(c.delay);
    logger_.Clear();
    SetHooks(0, c.delay);
    os::ManualClock clock;
    os::ScopedClockOverride use(clock);
    CMSInitiatorISCSITransport transport;
    EXPECT_EQ(UnderClock(
                  clock,
                  [&] {
                    return transport.MountTarget(PartnerConnection(partner_.port()),
                                                 Chap(kChapNone));
                  },
                  [&] { return c.result != 0 || SessionDeviceKnown(); }),
              c.result);
    EXPECT_EQ(Lines(kPauseLine), c.pauses);
    EXPECT_EQ(transport.IsTargetMounted(), c.result == 0);
    EXPECT_EQ(CMSInitiatorISCSITransport::IsTargetSessionExist(testing::kPartnerTarget,
                                                               kOwnInitiator),
              c.result == 0);
    transport.UnmountTarget();
    SetHooks(0, 0);
  }
}

TEST_F(OsTransportTest, AServiceNotRunningYetIsWaitedOutThirtyTimes) {
  StartPartner();
  struct Case {
    uint32_t not_running;  // answers of "not running"
    uint32_t result;
    size_t waits;
  };
  for (const Case& c : {Case{3, 0, 3}, Case{0xFFFFFFFF, 31, kServiceCheckTries}}) {
    SCOPED_TRACE(c.not_running);
    logger_.Clear();
    SetHooks(c.not_running, 0);
    os::ManualClock clock;
    os::ScopedClockOverride use(clock);
    CMSInitiatorISCSITransport transport;
    EXPECT_EQ(UnderClock(clock, [&] {
                return transport.MountTarget(PartnerConnection(partner_.port()), Chap(kChapNone));
              }),
              c.result);
    EXPECT_EQ(Lines(kServiceWaitLine), c.waits);
    SetHooks(0, 0);
    transport.UnmountTarget();
  }
}

TEST_F(OsTransportTest, InterruptedMountsEndAtOnceUntilAllowedAgain) {
  StartPartner();
  SetHooks(0, 0xFFFFFFFF);
  // The clock stands still: only the interruption can end the device search.
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  CMSInitiatorISCSITransport transport;
  auto mounting = std::async(std::launch::async, [&] {
    return transport.MountTarget(PartnerConnection(partner_.port()), Chap(kChapNone));
  });
  ASSERT_TRUE(Eventually([&] { return Lines(kPauseLine) > 0; }));
  transport.InterruptMounts();
  EXPECT_EQ(mounting.get(), 1223u);
  EXPECT_FALSE(transport.IsTargetMounted());
  EXPECT_EQ(transport.MountTarget(PartnerConnection(partner_.port()), Chap(kChapNone)), 1223u);
  SetHooks(0, 0);
  transport.AllowMounts();
  EXPECT_EQ(UnderClock(clock, [&] {
              return transport.MountTarget(PartnerConnection(partner_.port()), Chap(kChapNone));
            }),
            0u);
}

// One link's mount that waits for a disk the service does not show yet holds up no other link's
// mount: a second partner's link logs in and finds its disk at once. The clock stands still, so
// the first waits until it is interrupted.
TEST_F(OsTransportTest, AMountWaitingForItsDiskKeepsNoOtherLinkFromMounting) {
  StartPartner();
  constexpr char kSecondTarget[] = "iqn.2026-12.local.lumivane:second-partner";
  duplane::testing::ScriptedPartner second(kSecondTarget);
  std::string error;
  ASSERT_TRUE(second.Start(&error, "127.0.0.1", 0)) << error;
  ConnParams second_connection = PartnerConnection(second.port());
  Put(second_connection.szTargetName, kSecondTarget);
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  SetHooks(0, 0xFFFFFFFF);
  CMSInitiatorISCSITransport waiting;
  auto first = std::async(std::launch::async, [&] {
    return waiting.MountTarget(PartnerConnection(partner_.port()), Chap(kChapNone));
  });
  ASSERT_TRUE(Eventually([&] { return Lines(kPauseLine) > 0; }));
  SetHooks(0, 0);  // disks show at once from here on; the first one's search stands still

  CMSInitiatorISCSITransport other;
  auto mounting = std::async(std::launch::async,
                             [&] { return other.MountTarget(second_connection, Chap(kChapNone)); });
  const bool at_once = mounting.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  EXPECT_TRUE(at_once) << "the second link waited for the first one's disk";
  waiting.InterruptMounts();
  EXPECT_EQ(first.get(), 1223u);
  EXPECT_EQ(mounting.get(), 0u);
  EXPECT_TRUE(other.IsTargetMounted());
  EXPECT_FALSE(waiting.IsTargetMounted());
  EXPECT_EQ(other.UnmountTarget(), 0u);
}

// A partner node that takes the notifications and keeps none.
class QuietNode final : public HANotificationSink {
 public:
  void AddEventToQueue(const HANotification&) override {}
};

TEST_F(OsTransportTest, AStoppingChannelWakesItsWaitingLogin) {
  StartPartner();
  SetHooks(0, 0xFFFFFFFF);
  os::ManualClock clock;  // stands still: only the channel's Stop can end the device search
  os::ScopedClockOverride use(clock);
  QuietNode node;
  CHAPartnerISCSIChannelManager manager;
  ASSERT_EQ(manager.Initialize(HA_CHANNEL_TYPE_SYNC, HA_CHANNEL_SWITCHING_POLICY_ROUND_ROBIN, 1,
                               &node),
            0u);
  const ConnParams connection = PartnerConnection(partner_.port());
  const CHAPAuthParams chap = Chap(kChapNone);
  CHAPartnerISCSIChannel* channel = nullptr;
  ASSERT_EQ(manager.AddChannel(kTransportOsInitiator, 1, 0, &connection, &chap, 0, 15, 0, &channel),
            0u);
  ASSERT_TRUE(Eventually([&] { return Lines(kPauseLine) > 0; }));
  EXPECT_EQ(manager.RemoveChannel(channel), 0u);
  EXPECT_EQ(manager.GetChannelsCount(), 0u);
  EXPECT_FALSE(CMSInitiatorISCSITransport::IsTargetSessionExist(testing::kPartnerTarget,
                                                                kOwnInitiator));
}

// A portal that takes connections (the kernel completes them) and never answers a login: a
// partner hung mid-login. Connections() counts those that arrived.
class SilentPortal {
 public:
  SilentPortal() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    port_ = ListenOnLoopback(socket_);
  }
  ~SilentPortal() {
    for (int connection : taken_) ::close(connection);
    ::close(socket_);
  }
  uint16_t port() const { return port_; }
  bool HasCaller() {
    pollfd waiting{socket_, POLLIN, 0};
    return ::poll(&waiting, 1, 0) == 1;
  }
  size_t Connections() {
    while (HasCaller()) taken_.push_back(::accept(socket_, nullptr, nullptr));
    return taken_.size();
  }

 private:
  int socket_ = -1;
  uint16_t port_ = 0;
  std::vector<int> taken_;
};

// Each of the service's calls of a mount waits for its own time limit at a hung partner; a
// stopping channel ends the mount after the call it is in, so the manager's writer (and every
// send behind it) waits for one time limit, not for the portal's retry, refresh and login too.
TEST_F(OsTransportTest, AStoppingChannelEndsAMountHungAtItsPartnerAfterTheCurrentCall) {
  SilentPortal hung;
  ASSERT_NE(hung.port(), 0);
  QuietNode node;
  CHAPartnerISCSIChannelManager manager;
  ASSERT_EQ(manager.Initialize(HA_CHANNEL_TYPE_SYNC, HA_CHANNEL_SWITCHING_POLICY_ROUND_ROBIN, 1,
                               &node),
            0u);
  const ConnParams connection = PartnerConnection(hung.port());
  const CHAPAuthParams chap = Chap(kChapNone);
  CHAPartnerISCSIChannel* channel = nullptr;
  ASSERT_EQ(manager.AddChannel(kTransportOsInitiator, 1, 0, &connection, &chap, 0, 15, 0, &channel),
            0u);
  ASSERT_TRUE(Eventually([&] { return hung.HasCaller(); }));
  EXPECT_EQ(manager.RemoveChannel(channel), 0u);
  EXPECT_EQ(hung.Connections(), 1u);
  EXPECT_EQ(Lines("Retry to add iScsi send portal"), 0u);
  EXPECT_FALSE(CMSInitiatorISCSITransport::IsTargetSessionExist(testing::kPartnerTarget,
                                                                kOwnInitiator));
}

TEST_F(OsTransportTest, RequestsRacingAnUnmountEndCleanly) {
  StartPartner();
  CMSInitiatorISCSITransport transport;
  ASSERT_EQ(transport.MountTarget(PartnerConnection(partner_.port()), Chap(kChapNone)), 0u);
  std::atomic<bool> stop{false};
  std::atomic<int> unexpected{0};
  std::vector<std::thread> senders;
  for (int i = 0; i < 4; ++i) {
    senders.emplace_back([&] {
      while (!stop) {
        ScsiPassThroughRequest request = TestUnitReady(15);
        const uint32_t result = transport.SendCDB2Target(&request);
        // Done, a handle closed meanwhile, or a session logged out under the request.
        if (result != 0 && result != 6 && result != 1167) ++unexpected;
      }
    });
  }
  ASSERT_TRUE(Eventually([&] { return partner_.lun().Count(kOpTestUnitReady) > 50; }));
  EXPECT_EQ(transport.UnmountTarget(), 0u);
  stop = true;
  for (std::thread& sender : senders) sender.join();
  EXPECT_EQ(unexpected, 0);
  EXPECT_FALSE(transport.IsTargetMounted());
}

TEST_F(OsTransportTest, ADeinitialisedCoreStartsNothingButLeavesMountedObjectsWorking) {
  StartPartner();
  CMSInitiatorISCSITransport mounted;
  ASSERT_EQ(mounted.MountTarget(PartnerConnection(partner_.port()), Chap(kChapNone)), 0u);
  EXPECT_EQ(mounted.CoreDeinitialization(), 0u);
  EXPECT_EQ(CMSInitiatorISCSITransport::DeinitializeMSInitiatorCore(), 6u);
  EXPECT_FALSE(mounted.IsCoreInitialized());
  ScsiPassThroughRequest request = TestUnitReady(15);
  EXPECT_EQ(mounted.SendCDB2Target(&request), 0u);
  CMSInitiatorISCSITransport other;
  EXPECT_EQ(other.MountTarget(PartnerConnection(partner_.port()), Chap(kChapNone)), 31u);
  ASSERT_EQ(other.CoreInitialization(), 0u);
  EXPECT_EQ(other.MountTarget(PartnerConnection(partner_.port()), Chap(kChapNone)), 0u);
  EXPECT_EQ(mounted.UnmountTarget(), 0u);
}

// Asynchronous requests go out without waiting for the ones before them: forty partner writes
// that the partner holds are all in flight at once, none of them holding its submitter, and
// each completes once when the partner answers.
TEST_F(OsTransportTest, AsyncRequestsAreInFlightTogetherAndEachCompletesOnce) {
  constexpr size_t kRequests = 40;
  StartPartner();
  CMSInitiatorISCSITransport transport;
  ASSERT_EQ(transport.MountTarget(PartnerConnection(partner_.port()), Chap(kChapNone)), 0u);
  struct Outcomes {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> calls = std::vector<int>(kRequests, 0);
    std::vector<uint32_t> statuses = std::vector<uint32_t>(kRequests, 99);
    size_t done = 0;
  } outcomes;
  struct Slot {
    Outcomes* outcomes;
    size_t index;
  };
  std::vector<Slot> slots;
  for (size_t i = 0; i < kRequests; ++i) slots.push_back({&outcomes, i});
  std::vector<uint8_t> block(512, 0x3C);
  std::vector<ScsiPassThroughRequest> requests;
  for (size_t i = 0; i < kRequests; ++i) {
    requests.push_back(MakeWriteRequest(0, i, 1, block.data(), uint32_t(block.size()), 1));
    requests.back().TimeOutValue = 15;
  }
  partner_.lun().HoldWrites();
  for (size_t i = 0; i < kRequests; ++i) {
    ASSERT_EQ(transport.SendCDB2TargetAsync(
                  &requests[i],
                  [](void* context, uint32_t status) {
                    auto* slot = static_cast<Slot*>(context);
                    std::lock_guard<std::mutex> hold(slot->outcomes->lock);
                    ++slot->outcomes->calls[slot->index];
                    slot->outcomes->statuses[slot->index] = status;
                    ++slot->outcomes->done;
                    slot->outcomes->changed.notify_all();
                  },
                  &slots[i], i % 2 == 0 ? CompletionThread::kGoodOnLink : CompletionThread::kApart),
              0u);
  }
  EXPECT_TRUE(Eventually([&] { return partner_.lun().Held() == kRequests; }))
      << partner_.lun().Held() << " held";
  {
    std::lock_guard<std::mutex> hold(outcomes.lock);
    EXPECT_EQ(outcomes.done, 0u) << "completed before the partner answered";
  }
  partner_.lun().ReleaseHeld();
  std::unique_lock<std::mutex> hold(outcomes.lock);
  ASSERT_TRUE(outcomes.changed.wait_for(hold, std::chrono::seconds(30),
                                        [&] { return outcomes.done == kRequests; }));
  EXPECT_EQ(outcomes.calls, std::vector<int>(kRequests, 1));
  EXPECT_EQ(outcomes.statuses, std::vector<uint32_t>(kRequests, 0u));
  hold.unlock();
  EXPECT_EQ(transport.SendCDB2TargetAsync(&requests[0], nullptr, nullptr, CompletionThread::kApart),
            87u);
}

// The name the initiator service gives the thread that drives a session (and so carries its
// answers).
constexpr char kSessionThreadName[] = "iscsi session";

// A GOOD answer to a request that allows it completes on the session's own thread, with no
// hand-over; every other completion runs apart from it, where it may wait for a synchronous
// request of the same link (on the session's thread that would wait for its own delivery).
TEST_F(OsTransportTest, AnAsyncCompletionRunsOnTheLinkOnlyForAGoodAnswerThatMayRunThere) {
  StartPartner();
  CMSInitiatorISCSITransport transport;
  ASSERT_EQ(transport.MountTarget(PartnerConnection(partner_.port()), Chap(kChapNone)), 0u);
  ExpectCompletionsApartFromTheLinkWhereTheyMayBlock(transport, partner_, kSessionThreadName);
  EXPECT_EQ(transport.UnmountTarget(), 0u);
}

// While the session logs in again, a request sent without waiting is held for the login as a
// synchronous one is, and completes once the partner is back.
TEST_F(OsTransportTest, AnAsyncRequestMadeWhileTheSessionLogsInAgainWaitsForTheLogin) {
  service_.SetRetryLimit(50);  // the session tries again at once, not after seconds
  StartPartner();
  const uint16_t port = partner_.port();
  CMSInitiatorISCSITransport transport;
  ASSERT_EQ(transport.MountTarget(PartnerConnection(port), Chap(kChapNone)), 0u);
  partner_.Stop();
  // The service's log says when the session has found its connection gone.
  ASSERT_TRUE(Eventually([&] {
    std::ifstream log(state_.path() + "/initiator.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    return text.find("lost its connection") != std::string::npos;
  }));
  CompletionSeen outcome;
  std::vector<uint8_t> block(512, 0x6B);
  ScsiPassThroughRequest request = MakeWriteRequest(0, 5, 1, block.data(), 512, 1);
  request.TimeOutValue = 60;
  ASSERT_EQ(transport.SendCDB2TargetAsync(&request, &CompletionSeen::Completed, &outcome,
                                          CompletionThread::kGoodOnLink),
            0u);
  EXPECT_FALSE(outcome.Done()) << "completed with " << outcome.status << " before the partner was back";
  StartPartner(kChapNone, port);
  ASSERT_TRUE(outcome.Await());
  EXPECT_EQ(outcome.status, 0u);
  EXPECT_EQ(request.ScsiStatus, 0u);
  EXPECT_EQ(transport.UnmountTarget(), 0u);
}

TEST_F(OsTransportTest, PersistentMountDoesWhatItsFlagsAsk) {
  StartPartner();
  const ConnParams connection = PartnerConnection(partner_.port());
  const CHAPAuthParams chap = Chap(kChapNone);
  EXPECT_EQ(CMSInitiatorISCSITransport::MountPersistentTarget(nullptr, &chap, true, true), 87u);
  // Neither flag: the portal alone.
  EXPECT_EQ(CMSInitiatorISCSITransport::MountPersistentTarget(&connection, &chap, false, false), 0u);
  EXPECT_FALSE(CMSInitiatorISCSITransport::IsTargetSessionExist(testing::kPartnerTarget,
                                                                kOwnInitiator));
  EXPECT_FALSE(CMSInitiatorISCSITransport::IsTargetPersistent(testing::kPartnerTarget));
  // Persistent alone: recorded, not logged in.
  EXPECT_EQ(CMSInitiatorISCSITransport::MountPersistentTarget(&connection, &chap, false, true), 0u);
  EXPECT_TRUE(CMSInitiatorISCSITransport::IsTargetPersistent(testing::kPartnerTarget));
  EXPECT_FALSE(CMSInitiatorISCSITransport::IsTargetSessionExist(testing::kPartnerTarget,
                                                                kOwnInitiator));
  EXPECT_EQ(CMSInitiatorISCSITransport::MountPersistentTarget(&connection, &chap, true, false), 0u);
  EXPECT_TRUE(CMSInitiatorISCSITransport::IsTargetSessionExist(testing::kPartnerTarget,
                                                               kOwnInitiator));
  // Names are compared exactly.
  std::string upper = kOwnInitiator;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  EXPECT_FALSE(CMSInitiatorISCSITransport::IsTargetSessionExist(testing::kPartnerTarget,
                                                                upper.c_str()));
  EXPECT_FALSE(CMSInitiatorISCSITransport::IsTargetPersistent("iqn.2026-12.local.lumivane:other"));
}

TEST_F(OsTransportTest, StartUpCleanUpTakesOnlyWhatThePluginLeftBehind) {
  StartPartner();
  const std::string prefix = InitiatorIqnPrefix();
  // Persistent logins, each to a portal of its own (the service removes a target's logins by
  // portal): someone else's, one a partner link of an earlier run left (the plug-in's mark), and
  // the device core's persistent mount, which is the node's own and stays across restarts.
  struct Leftover {
    uint16_t port;
    uint32_t maximum_connections;
  };
  for (const Leftover& leftover : {Leftover{static_cast<uint16_t>(partner_.port() + 1), 1},
                                   Leftover{static_cast<uint16_t>(partner_.port() + 2),
                                            kPluginMaximumConnections}}) {
    svc::TargetPortal portal = initiator::testing::PortalRecord("127.0.0.1", leftover.port);
    svc::LoginOptions options{};
    options.InformationSpecified = svc::kSpecifiedMaximumConnections;
    options.MaximumConnections = leftover.maximum_connections;
    svc::UniqueId unused{}, unused_connection{};
    ASSERT_EQ(service_.LoginTarget(testing::kPartnerTarget, 0, nullptr, svc::kAllInitiatorPorts,
                                   &portal, 0, nullptr, &options, 0, nullptr, 1, &unused,
                                   &unused_connection),
              0u);
  }
  const CHAPAuthParams chap = Chap(kChapNone);
  const ConnParams own = PartnerConnection(partner_.port());
  ASSERT_EQ(CMSInitiatorISCSITransport::MountPersistentTarget(&own, &chap, false, true), 0u);

  // Sessions: the prefix at the start, the prefix inside a name, and the node's own name.
  struct Session {
    std::string initiator;
    bool logged_out;
  };
  const Session sessions[] = {{prefix + "node1", true},
                              {"iqn.2026-12.local.lumivane:relay." + prefix + "node2", true},
                              {"", false}};
  std::vector<std::unique_ptr<CMSInitiatorISCSITransport>> transports;
  for (const Session& session : sessions) {
    ConnParams connection = PartnerConnection(partner_.port());
    Put(connection.szInitiatorName, session.initiator);
    transports.push_back(std::make_unique<CMSInitiatorISCSITransport>());
    ASSERT_EQ(transports.back()->MountTarget(connection, chap), 0u) << session.initiator;
  }
  const std::string node_name = NodeName();

  EXPECT_EQ(CMSInitiatorISCSITransport::RemoveTargetsByInitatorNameSubset(), 0u);
  for (const Session& session : sessions) {
    const std::string name = session.initiator.empty() ? node_name : session.initiator;
    EXPECT_EQ(CMSInitiatorISCSITransport::IsTargetSessionExist(testing::kPartnerTarget,
                                                               name.c_str()),
              !session.logged_out)
        << name;
  }
  svc::PersistentLoginInfo logins[4]{};
  uint32_t count = 0;
  uint32_t size = sizeof logins;
  ASSERT_EQ(service_.ReportPersistentLogins(&count, logins, &size), 0u);
  ASSERT_EQ(count, 2u);
  std::vector<uint16_t> kept_ports;
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(logins[i].MaximumConnections, 1u);
    kept_ports.push_back(logins[i].Portal.Socket);
  }
  std::sort(kept_ports.begin(), kept_ports.end());
  EXPECT_EQ(kept_ports, (std::vector<uint16_t>{partner_.port(), static_cast<uint16_t>(partner_.port() + 1)}));
  // An object whose session went away unmounts cleanly.
  EXPECT_EQ(transports[0]->UnmountTarget(), 0u);
  EXPECT_EQ(NodeName(), node_name);
}

// Undoing a persistent mount takes its persistent logins and the node's own session to the
// target, and leaves a partner link's session under the plug-in's name; with nothing left to
// undo it succeeds again.
TEST_F(OsTransportTest, UnmountingAPersistentMountLeavesThePartnerSessions) {
  StartPartner();
  const CHAPAuthParams chap = Chap(kChapNone);
  ConnParams mount = PartnerConnection(partner_.port());
  Put(mount.szInitiatorName, "");
  ASSERT_EQ(CMSInitiatorISCSITransport::MountPersistentTarget(&mount, &chap, true, true), 0u);
  CMSInitiatorISCSITransport link;
  ASSERT_EQ(link.MountTarget(PartnerConnection(partner_.port()), chap), 0u);
  const std::string node_name = NodeName();
  ASSERT_TRUE(CMSInitiatorISCSITransport::IsTargetSessionExist(testing::kPartnerTarget,
                                                               node_name.c_str()));
  ASSERT_TRUE(CMSInitiatorISCSITransport::IsTargetPersistent(testing::kPartnerTarget));

  for (int time = 0; time < 2; ++time) {
    EXPECT_EQ(CMSInitiatorISCSITransport::UnmountPersistentTarget(testing::kPartnerTarget), 0u)
        << time;
    EXPECT_FALSE(CMSInitiatorISCSITransport::IsTargetPersistent(testing::kPartnerTarget));
    EXPECT_FALSE(CMSInitiatorISCSITransport::IsTargetSessionExist(testing::kPartnerTarget,
                                                                  node_name.c_str()));
    EXPECT_TRUE(CMSInitiatorISCSITransport::IsTargetSessionExist(testing::kPartnerTarget,
                                                                 kOwnInitiator));
  }
  EXPECT_EQ(CMSInitiatorISCSITransport::UnmountPersistentTarget(""), 87u);
  EXPECT_EQ(link.UnmountTarget(), 0u);
}

}  // namespace
}  // namespace duplane
