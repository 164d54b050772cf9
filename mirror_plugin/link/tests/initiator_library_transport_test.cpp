// The transport over the user-mode initiator library against a scripted partner: mount rules,
// the session kept after a failed mount, CHAP kinds, the 10 s bound of a synchronous request,
// a partner that goes away and comes back while requests run, and logins that a silent partner
// holds until an unmount ends them, and completions that may block kept off the dispatcher.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "mirror_plugin/link/tests/completion_seen.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/link/transport/initiator_library_transport.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "platform/iscsi/testing/tcp_relay.h"
#include "platform/os/clock.h"
#include "platform/os/net.h"

namespace duplane {
namespace {

class TransportTest : public ScriptedPartnerTest {
 protected:
  CNIXInitiatorISCSITransport transport_{0x0001};
};

TEST_F(TransportTest, CoreMustBeInitialisedFirst) {
  const ConnParams connection = PartnerConnection(1);
  const CHAPAuthParams chap = Chap(kChapNone);
  // The library's count is the process's: an earlier test of this process may hold it.
  if (transport_.IsCoreInitialized()) GTEST_SKIP() << "the initiator library is loaded already";
  EXPECT_EQ(transport_.MountTarget(connection, chap), 5023u);
  EXPECT_EQ(transport_.UnmountTarget(), 575u);
  EXPECT_FALSE(transport_.IsTargetMounted());
  ASSERT_EQ(transport_.CoreInitialization(), 0u);
  EXPECT_TRUE(transport_.IsCoreInitialized());
  EXPECT_EQ(transport_.CoreDeinitialization(), 0u);
  EXPECT_FALSE(transport_.IsCoreInitialized());
}

TEST_F(TransportTest, MountsOnceAndRefusesASecondMount) {
  StartPartner();
  ASSERT_EQ(transport_.CoreInitialization(), 0u);
  const ConnParams connection = PartnerConnection(partner_.port());
  const CHAPAuthParams chap = Chap(kChapNone);
  ASSERT_EQ(transport_.MountTarget(connection, chap), 0u);
  EXPECT_TRUE(transport_.IsTargetMounted());
  EXPECT_EQ(transport_.MountTarget(connection, chap), 1627u);
  EXPECT_EQ(partner_.lun().LiveSessions(), 1u);
  EXPECT_EQ(transport_.UnmountTarget(), 0u);
  EXPECT_FALSE(transport_.IsTargetMounted());
  EXPECT_TRUE(Eventually([&] { return partner_.lun().LiveSessions() == 0; }));
  ScsiPassThroughRequest request = TestUnitReady(15);
  EXPECT_EQ(transport_.SendCDB2Target(&request), 5023u);
}

TEST_F(TransportTest, InterruptedMountsAreRefusedUntilAllowedAgain) {
  StartPartner();
  ASSERT_EQ(transport_.CoreInitialization(), 0u);
  transport_.InterruptMounts();
  EXPECT_EQ(transport_.MountTarget(PartnerConnection(partner_.port()), Chap(kChapNone)), 1223u);
  EXPECT_EQ(partner_.lun().Logins(), 0u);
  transport_.AllowMounts();
  EXPECT_EQ(transport_.MountTarget(PartnerConnection(partner_.port()), Chap(kChapNone)), 0u);
}

TEST_F(TransportTest, UnsupportedChapKindFailsTheMount) {
  StartPartner();
  ASSERT_EQ(transport_.CoreInitialization(), 0u);
  CHAPAuthParams chap = Chap(kChapOneWay);
  chap.ChapAuthType = 3;
  EXPECT_EQ(transport_.MountTarget(PartnerConnection(partner_.port()), chap), 1606u);
  EXPECT_FALSE(transport_.IsTargetMounted());
  EXPECT_EQ(partner_.lun().LiveSessions(), 0u);
}

TEST_F(TransportTest, FieldsThatFillTheirWidthAreNotReadPast) {
  StartPartner(kChapOneWay);
  ASSERT_EQ(transport_.CoreInitialization(), 0u);
  ConnParams connection = PartnerConnection(partner_.port());
  CHAPAuthParams chap = Chap(kChapOneWay);
  std::memset(chap.szChapPassword, 'p', sizeof(chap.szChapPassword));
  std::memset(chap.szMChapInitiatorName, 'n', sizeof(chap.szMChapInitiatorName));
  // A secret without its terminator is refused by the target, not read on into the next field.
  EXPECT_EQ(transport_.MountTarget(connection, chap), 1326u);
  CNIXInitiatorISCSITransport other(2);
  std::memset(connection.szInitiatorName, 'i', sizeof(connection.szInitiatorName));
  EXPECT_EQ(other.MountTarget(connection, Chap(kChapOneWay)), 1627u);
  EXPECT_EQ(partner_.lun().LiveSessions(), 0u);
}

TEST_F(TransportTest, SessionKeptAfterAFailedMountIsReused) {
  StartPartner();
  const uint16_t port = partner_.port();
  partner_.Stop();
  ASSERT_EQ(transport_.CoreInitialization(), 0u);
  const CHAPAuthParams chap = Chap(kChapNone);
  EXPECT_NE(transport_.MountTarget(PartnerConnection(port), chap), 0u);
  std::string error;
  ASSERT_TRUE(partner_.Start(&error, "127.0.0.1", port)) << error;
  // The kept session keeps the address and port of the first attempt.
  EXPECT_EQ(transport_.MountTarget(PartnerConnection(1, "127.0.0.99"), chap), 0u);
  EXPECT_TRUE(transport_.IsTargetMounted());
}

TEST_F(TransportTest, SynchronousRequestGivesUpAfterTenSeconds) {
  StartPartner();
  ASSERT_EQ(transport_.CoreInitialization(), 0u);
  os::ManualClock clock;
  os::ScopedClockOverride use(clock);
  ASSERT_EQ(transport_.MountTarget(PartnerConnection(partner_.port()), Chap(kChapNone)), 0u);
  partner_.lun().disk().HoldTasks(true);
  // The request's own time-out is a minute; the transport waits 10 s.
  ScsiPassThroughRequest request = TestUnitReady(60);
  auto sent = std::async(std::launch::async, [&] { return transport_.SendCDB2Target(&request); });
  partner_.lun().disk().WaitUntilHeld(1);
  const uint64_t start = clock.MonotonicMilliseconds();
  while (sent.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
    clock.Advance(500);
  EXPECT_EQ(sent.get(), 1460u);
  EXPECT_GE(clock.MonotonicMilliseconds() - start, kSynchronousWaitMilliseconds);
  EXPECT_LT(clock.MonotonicMilliseconds() - start, 60000u);
  partner_.lun().disk().HoldTasks(false);
  partner_.lun().disk().ReleaseHeld();
  transport_.UnmountTarget();
}

TEST_F(TransportTest, LostPartnerIsRestoredWhileRequestsGetInvalidState) {
  StartPartner();
  const uint16_t port = partner_.port();
  ASSERT_EQ(transport_.CoreInitialization(), 0u);
  ASSERT_EQ(transport_.MountTarget(PartnerConnection(port), Chap(kChapNone)), 0u);
  ScsiPassThroughRequest request = TestUnitReady(15);
  ASSERT_EQ(transport_.SendCDB2Target(&request), 0u);

  // Requests under load while the partner goes away.
  std::atomic<bool> stop{false};
  std::atomic<int> lost{0}, refused{0}, other{0};
  std::thread load([&] {
    while (!stop) {
      ScsiPassThroughRequest r = TestUnitReady(15);
      const uint32_t result = transport_.SendCDB2Target(&r);
      if (result == 1627)
        ++lost;
      else if (result == 5023)
        ++refused;
      else if (result != 0)
        ++other;
    }
  });
  partner_.Stop();
  ASSERT_TRUE(Eventually([&] { return transport_.state() == kTransportRestoring; }));
  ASSERT_TRUE(Eventually([&] { return refused > 0; }));
  std::string error;
  ASSERT_TRUE(partner_.Start(&error, "127.0.0.1", port)) << error;
  ASSERT_TRUE(Eventually([&] { return transport_.state() == kTransportMounted; }));
  stop = true;
  load.join();
  EXPECT_EQ(other, 0);
  request = TestUnitReady(15);
  EXPECT_EQ(transport_.SendCDB2Target(&request), 0u);
  EXPECT_TRUE(Eventually([&] { return partner_.lun().LiveSessions() == 1; }));
}

TEST_F(TransportTest, UnmountEndsARestore) {
  duplane::testing::CaptureLogger logger;
  duplane::testing::ScopedServiceLogger scoped(&logger);
  StartPartner();
  ASSERT_EQ(transport_.CoreInitialization(), 0u);
  ASSERT_EQ(transport_.MountTarget(PartnerConnection(partner_.port()), Chap(kChapNone)), 0u);
  partner_.Stop();
  ScsiPassThroughRequest request = TestUnitReady(15);
  transport_.SendCDB2Target(&request);  // finds the connection lost
  ASSERT_TRUE(Eventually([&] { return transport_.state() == kTransportRestoring; }));
  EXPECT_EQ(transport_.UnmountTarget(), 0u);
  EXPECT_EQ(transport_.state(), kTransportNotMounted);
  bool cancelled = false;
  for (const std::string& line : logger.Messages()) {
    cancelled =
        cancelled || line.find("routing was cancelled by UnmountTarget call.") != std::string::npos;
  }
  EXPECT_TRUE(cancelled);
}

// The dispatcher delivers every answer of the session: a completion that waited there (for a
// synchronous request of the same link, say) would stall them all, its own request's answer
// too. Only a GOOD answer that may run on the link completes without a hand-over (on the
// dispatcher, or on the thread that sent it when that one found the answer first).
TEST_F(TransportTest, ACompletionThatMayBlockRunsApartFromTheDispatcher) {
  StartPartner();
  ASSERT_EQ(transport_.CoreInitialization(), 0u);
  ASSERT_EQ(transport_.MountTarget(PartnerConnection(partner_.port()), Chap(kChapNone)), 0u);
  ExpectCompletionsApartFromTheLinkWhereTheyMayBlock(transport_, partner_, nullptr);
  EXPECT_EQ(transport_.UnmountTarget(), 0u);
}

// A login the partner never finishes, on the injectable clock that no one moves: its own time
// limit never comes, so only the unmount (or a stopping channel) can end it.
class LibraryLoginCancelTransportTest : public TransportTest {
 protected:
  // Waits a minute at most for `work`; when it is still at it, moves the clock past every
  // time limit so that it ends, and says so.
  template <typename Result>
  bool EndsInTime(std::future<Result>& work) {
    if (work.wait_for(std::chrono::minutes(1)) == std::future_status::ready) return true;
    clock_.Advance(120000);
    return false;
  }
  os::ManualClock clock_;
  os::ScopedClockOverride use_{clock_};
};

// A completion's record of how often and with what it was called.
struct CompletionRecord {
  std::atomic<int> calls{0};
  std::atomic<uint32_t> status{0xFFFFFFFF};
  static void Record(void* context, uint32_t status) {
    auto* record = static_cast<CompletionRecord*>(context);
    record->status = status;
    ++record->calls;
  }
};

TEST_F(LibraryLoginCancelTransportTest, AMountHeldBySilenceEndsAtOnceWhenUnmountedOrInterrupted) {
  StartPartner();
  ASSERT_EQ(transport_.CoreInitialization(), 0u);
  struct Case {
    const char* what;
    bool half_an_answer;  // else a target that takes the connection and never answers
    bool interrupt;       // a stopping channel rather than the unmount
  };
  for (const Case& c : {Case{"silent, unmounted", false, false}, Case{"half a PDU, unmounted", true, false},
                        Case{"silent, interrupted", false, true}, Case{"half a PDU, interrupted", true, true}}) {
    SCOPED_TRACE(c.what);
    os::Socket listener;
    os::Socket accepted;
    std::unique_ptr<initiator::testing::TcpRelay> relay;
    uint16_t port = 0;
    if (c.half_an_answer) {
      relay = std::make_unique<initiator::testing::TcpRelay>(partner_.port());
      relay->SilenceAfter(24);
      port = relay->port();
    } else {
      ASSERT_EQ(listener.Create(os::SocketKind::kStream), 0u);
      ASSERT_EQ(listener.Listen(*os::ParseIpv4("127.0.0.1"), 0, 4), 0u);
      port = listener.LocalPort();
    }
    auto mounted = std::async(std::launch::async, [&] {
      return transport_.MountTarget(PartnerConnection(port), Chap(kChapNone));
    });
    if (c.half_an_answer) {
      ASSERT_TRUE(Eventually([&] { return relay->IsSilent(); }));
    } else {
      // The login request has arrived, and no answer will ever come.
      ASSERT_EQ(listener.Accept(&accepted), 0u);
      char request[48];
      ASSERT_GT(accepted.Receive(request, sizeof request), 0);
    }
    auto ended = std::async(std::launch::async, [&] {
      if (!c.interrupt) return transport_.UnmountTarget();
      transport_.InterruptMounts();
      return 0u;
    });
    ASSERT_TRUE(EndsInTime(mounted) && EndsInTime(ended)) << "the login went on to its time limit";
    EXPECT_EQ(mounted.get(), 1223u);
    EXPECT_EQ(ended.get(), 0u);
    EXPECT_EQ(transport_.state(), kTransportNotMounted);
    EXPECT_FALSE(transport_.IsTargetMounted());
    // The transport mounts again afterwards, to a partner that answers.
    transport_.AllowMounts();
    EXPECT_EQ(transport_.UnmountTarget(), 0u);
    ASSERT_EQ(transport_.MountTarget(PartnerConnection(partner_.port()), Chap(kChapNone)), 0u);
    ScsiPassThroughRequest request = TestUnitReady(15);
    EXPECT_EQ(transport_.SendCDB2Target(&request), 0u);
    EXPECT_EQ(transport_.UnmountTarget(), 0u);
  }
  EXPECT_TRUE(Eventually([&] { return partner_.lun().LiveSessions() == 0; }));
}

TEST_F(LibraryLoginCancelTransportTest, UnmountStopsARestoreHeldBySilence) {
  duplane::testing::CaptureLogger logger;
  duplane::testing::ScopedServiceLogger scoped(&logger);
  StartPartner();
  ASSERT_EQ(transport_.CoreInitialization(), 0u);
  initiator::testing::TcpRelay relay(partner_.port());
  ASSERT_EQ(transport_.MountTarget(PartnerConnection(relay.port()), Chap(kChapNone)), 0u);
  // The link breaks and comes back silent: the restore's login waits for an answer.
  relay.Silence();
  relay.Cut();
  const size_t moved = relay.Moved().size();
  ScsiPassThroughRequest request = TestUnitReady(15);
  EXPECT_EQ(transport_.SendCDB2Target(&request), 1627u);  // caught by the loss
  ASSERT_TRUE(Eventually([&] {
    return transport_.state() == kTransportRestoring && relay.Moved().size() > moved;
  }));
  request = TestUnitReady(15);
  EXPECT_EQ(transport_.SendCDB2Target(&request), 5023u);
  auto unmounted = std::async(std::launch::async, [&] { return transport_.UnmountTarget(); });
  ASSERT_TRUE(EndsInTime(unmounted)) << "the restore's login held the dispatcher";
  EXPECT_EQ(unmounted.get(), 0u);
  EXPECT_EQ(transport_.state(), kTransportNotMounted);
  EXPECT_FALSE(transport_.IsTargetMounted());
  size_t cancelled = 0;
  for (const std::string& line : logger.Messages()) {
    cancelled += line.find("routing was cancelled by UnmountTarget call.") != std::string::npos;
  }
  EXPECT_EQ(cancelled, 1u);
}

TEST_F(LibraryLoginCancelTransportTest, RequestsInFlightEndWithAbortedAtTheUnmount) {
  StartPartner();
  ASSERT_EQ(transport_.CoreInitialization(), 0u);
  ASSERT_EQ(transport_.MountTarget(PartnerConnection(partner_.port()), Chap(kChapNone)), 0u);
  partner_.lun().disk().HoldTasks(true);
  CompletionRecord records[2];
  ScsiPassThroughRequest requests[2] = {TestUnitReady(15), TestUnitReady(15)};
  for (int n = 0; n < 2; ++n) {
    ASSERT_EQ(transport_.SendCDB2TargetAsync(&requests[n], CompletionRecord::Record, &records[n],
                                             CompletionThread::kApart), 0u);
  }
  ScsiPassThroughRequest waited = TestUnitReady(15);
  auto sent = std::async(std::launch::async, [&] { return transport_.SendCDB2Target(&waited); });
  partner_.lun().disk().WaitUntilHeld(3);
  auto unmounted = std::async(std::launch::async, [&] { return transport_.UnmountTarget(); });
  // Each request is reported once, as aborted, before anything of the partner's comes back.
  ASSERT_TRUE(EndsInTime(sent));
  EXPECT_EQ(sent.get(), 995u);
  ASSERT_TRUE(Eventually([&] { return records[0].calls == 1 && records[1].calls == 1; }));
  for (const CompletionRecord& record : records) EXPECT_EQ(record.status, 995u);
  partner_.lun().disk().HoldTasks(false);
  partner_.lun().disk().ReleaseHeld();
  clock_.Advance(10000);  // past the logout's own limit, should the partner not answer it
  ASSERT_TRUE(EndsInTime(unmounted));
  EXPECT_EQ(unmounted.get(), 0u);
  for (const CompletionRecord& record : records) EXPECT_EQ(record.calls, 1);
  EXPECT_EQ(transport_.UnmountTarget(), 0u);  // twice: nothing left to close
  ScsiPassThroughRequest late = TestUnitReady(15);
  EXPECT_EQ(transport_.SendCDB2Target(&late), 5023u);
  EXPECT_TRUE(Eventually([&] { return partner_.lun().LiveSessions() == 0; }));
}

TEST_F(LibraryLoginCancelTransportTest, ARequestWhoseAnswerStopsHalfwayEndsAtTheUnmount) {
  StartPartner();
  ASSERT_EQ(transport_.CoreInitialization(), 0u);
  initiator::testing::TcpRelay relay(partner_.port());
  ASSERT_EQ(transport_.MountTarget(PartnerConnection(relay.port()), Chap(kChapNone)), 0u);
  relay.SilenceAfter(24);  // half the header of the next answer, then nothing
  ScsiPassThroughRequest waited = TestUnitReady(60);
  auto sent = std::async(std::launch::async, [&] { return transport_.SendCDB2Target(&waited); });
  ASSERT_TRUE(Eventually([&] { return relay.IsSilent(); }));
  auto unmounted = std::async(std::launch::async, [&] { return transport_.UnmountTarget(); });
  ASSERT_TRUE(EndsInTime(sent));
  EXPECT_EQ(sent.get(), 995u);
  // The logout gets no answer either: the partner has taken it and closed its end, but nothing
  // of that comes through, so the unmount gives up on it only at its own limit.
  ASSERT_TRUE(Eventually([&] { return partner_.lun().LiveSessions() == 0; }));
  EXPECT_EQ(unmounted.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  clock_.Advance(10000);
  ASSERT_TRUE(EndsInTime(unmounted));
  EXPECT_EQ(unmounted.get(), 0u);
  EXPECT_EQ(transport_.state(), kTransportNotMounted);
}

TEST_F(LibraryLoginCancelTransportTest, MountsUnmountsAndRequestsFromManyThreadsEndCleanly) {
  StartPartner();
  ASSERT_EQ(transport_.CoreInitialization(), 0u);
  constexpr int kThreads = 6, kRounds = 10;
  std::mutex unexpected_lock;
  std::vector<std::string> unexpected;  // what gave which result it should not have
  auto note = [&](const char* what, uint32_t result) {
    std::lock_guard<std::mutex> hold(unexpected_lock);
    unexpected.push_back(std::string(what) + " " + std::to_string(result));
  };
  std::atomic<bool> stop{false};
  std::thread requests([&] {
    while (!stop) {
      ScsiPassThroughRequest request = TestUnitReady(15);
      const uint32_t result = transport_.SendCDB2Target(&request);
      // Good, refused while not mounted, aborted by an unmount, caught by one, sent on a session
      // whose connection an unmount took meanwhile (an unmount that began before a mount's login
      // ends it, while that mount still reports mounted), or on one it released.
      if (result != 0 && result != 5023 && result != 995 && result != 1627 && result != 1167 && result != 6)
        note("request", result);
    }
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const bool mount = (t + round) % 2 == 0;
        const uint32_t result = mount ? transport_.MountTarget(PartnerConnection(partner_.port()), Chap(kChapNone))
                                      : transport_.UnmountTarget();
        // Mounted, ended by an unmount (its login's connection cut by one that began before it),
        // or found mounted by another thread.
        if (result != 0 && result != 1223 && result != 1236 && result != 1627) note(mount ? "mount" : "unmount", result);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  stop = true;
  requests.join();
  EXPECT_TRUE(unexpected.empty()) << ::testing::PrintToString(unexpected);
  EXPECT_EQ(transport_.UnmountTarget(), 0u);
  EXPECT_FALSE(transport_.IsTargetMounted());
  EXPECT_TRUE(Eventually([&] { return partner_.lun().LiveSessions() == 0; }));
  ASSERT_EQ(transport_.MountTarget(PartnerConnection(partner_.port()), Chap(kChapNone)), 0u);
  ScsiPassThroughRequest request = TestUnitReady(15);
  EXPECT_EQ(transport_.SendCDB2Target(&request), 0u);
}

}  // namespace
}  // namespace duplane
