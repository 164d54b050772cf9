// The transport over the user-mode initiator library against a scripted partner: mount rules,
// the session kept after a failed mount, CHAP kinds, the 10 s bound of a synchronous request,
// and a partner that goes away and comes back while requests run.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/link/transport/initiator_library_transport.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "platform/os/clock.h"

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

}  // namespace
}  // namespace duplane
