// The iSCSI device and the partner device over the user-mode initiator library against a
// scripted partner: initialisation rules, logins with and without CHAP, REPORT LUNS, the UNIT
// ATTENTION repeat and its bound, and the partner commands as they arrive.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "mirror_plugin/link/iscsi_device.h"
#include "mirror_plugin/link/partner_iscsi_device.h"
#include "mirror_plugin/link/partner_requests.h"
#include "mirror_plugin/link/tests/link_fixture.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "platform/iscsi/testing/tcp_relay.h"
#include "platform/os/net.h"

namespace duplane {
namespace {

using testing::CheckCondition;
using testing::Good;

// The sense key, which fixed-format sense data carries in the low four bits of byte 2; the tests
// therefore mask SenseInfo[2] and sense[2] with 0x0F before comparing.
constexpr uint8_t kUnitAttention = 0x06;

// Tests that talk to a partner start one first and let Init and Connect carry the device to a
// mounted session. Two kinds of result are kept apart throughout: the returned number is a Windows
// system error about the link, while ScsiStatus and the sense data hold the partner's own verdict,
// so a request can return 0 and still carry a CHECK CONDITION.
class IscsiDeviceTest : public ScriptedPartnerTest {
 protected:
  // Reads the port of `partner_` at the time of the call, so StartPartner must come first. It only
  // prepares the device; Connect makes the login.
  uint32_t Init(CISCSIDevice& device, uint32_t kind = kTransportInitiatorLibrary,
                uint32_t chap_type = kChapNone) {
    const ConnParams connection = PartnerConnection(partner_.port());
    const CHAPAuthParams chap = Chap(chap_type);
    return device.Initialize(kind, &connection, &chap, 0, 0 + kDefaultCommandTimeoutSeconds, 1);
  }
};

TEST_F(IscsiDeviceTest, InitializeRefusesMissingRecordsTwiceAndUnknownKinds) {
  // No partner runs in this test: port 1 is never contacted, because Initialize stores what it is
  // given and leaves the login to Connect.
  CISCSIDevice device;
  const ConnParams connection = PartnerConnection(1);
  const CHAPAuthParams chap = Chap(kChapNone);
  // A missing record gives 87 (invalid parameter) and must not leave a transport behind, which the
  // null check after the two calls confirms.
  EXPECT_EQ(device.Initialize(kTransportInitiatorLibrary, nullptr, &chap, 0, 15, 0), 87u);
  EXPECT_EQ(device.Initialize(kTransportInitiatorLibrary, &connection, nullptr, 0, 15, 0), 87u);
  EXPECT_EQ(device.GetISCSITransport(), nullptr);
  // Each refused kind gives 1630 (unsupported type) and leaves the device as it was. The valid
  // Initialize further down relies on this: a half-initialised device would answer it with 1247.
  for (const uint32_t kind : {0u, 1u, 4u}) {
    EXPECT_EQ(device.Initialize(kind, &connection, &chap, 0, 15, 0), 1630u) << kind;
    EXPECT_FALSE(device.IsInitialized());
    EXPECT_EQ(device.GetISCSITransport(), nullptr);
  }
  // Without a successful Initialize there is no transport to act on, so all three calls give 1168
  // (not found), Deinitialize included.
  EXPECT_EQ(device.Connect(), 1168u);
  EXPECT_EQ(device.Disconnect(), 1168u);
  EXPECT_EQ(device.Deinitialize(), 1168u);
  EXPECT_FALSE(device.IsConnected());
  EXPECT_EQ(device.Initialize(kTransportInitiatorLibrary, &connection, &chap, 0, 15, 0), 0u);
  // A second Initialize is refused with 1247 (already initialised) even though its arguments are
  // the same; Deinitialize has to come in between.
  EXPECT_EQ(device.Initialize(kTransportInitiatorLibrary, &connection, &chap, 0, 15, 0), 1247u);
  // Not mounted: requests are refused before they reach the transport.
  ScsiPassThroughRequest request = TestUnitReady();
  EXPECT_EQ(device.SendCDB2Target(&request), 1167u);
  // A device that was initialised but never connected is still released with 0, and its transport
  // goes with it.
  EXPECT_EQ(device.Deinitialize(), 0u);
  EXPECT_EQ(device.GetISCSITransport(), nullptr);
}

TEST_F(IscsiDeviceTest, ConnectsWithEachChapKindAndReportsOneLun) {
  for (const uint32_t type : {kChapNone, kChapOneWay, kChapMutual}) {
    // Each kind gets a partner of its own, so the CHAP demands of one round cannot carry over into
    // the next, and the first round meets a partner that demands none.
    testing::ScriptedPartner partner;
    if (type != kChapNone) {
      partner.RequireChap(kChapUser, kChapSecret, type == kChapMutual ? kTargetUser : "",
                          type == kChapMutual ? kTargetSecret : "");
    }
    std::string error;
    ASSERT_TRUE(partner.Start(&error)) << error;
    CISCSIDevice device;
    const ConnParams connection = PartnerConnection(partner.port());
    const CHAPAuthParams chap = Chap(type);
    ASSERT_EQ(device.Initialize(kTransportInitiatorLibrary, &connection, &chap, 0, 15, 1), 0u);
    ASSERT_EQ(device.Connect(), 0u) << type;
    EXPECT_TRUE(device.IsConnected());
    uint32_t length = 0;
    EXPECT_EQ(device.SendReportLunsCommand(&length), 0u);
    // An entry of the REPORT LUNS list takes 8 bytes, so a length of 8 means exactly one LUN.
    EXPECT_EQ(length, 8u);
    ScsiPassThroughRequest request = TestUnitReady();
    EXPECT_EQ(device.SendCDB2Target(&request), 0u);
    EXPECT_EQ(request.ScsiStatus, 0);
    EXPECT_EQ(device.Disconnect(), 0u);
    EXPECT_FALSE(device.IsConnected());
    EXPECT_EQ(device.Deinitialize(), 0u);
  }
}

TEST_F(IscsiDeviceTest, WrongChapSecretIsALogonFailure) {
  StartPartner(kChapOneWay);
  CISCSIDevice device;
  const ConnParams connection = PartnerConnection(partner_.port());
  CHAPAuthParams chap = Chap(kChapOneWay);
  // The user name stays right and only the secret differs, so the 1326 (logon failure) below comes
  // from the secret. Initialize still gives 0, since nothing is checked against the partner before
  // Connect.
  Put(chap.szChapPassword, "not-the-secret-1");
  ASSERT_EQ(device.Initialize(kTransportInitiatorLibrary, &connection, &chap, 0, 15, 1), 0u);
  EXPECT_EQ(device.Connect(), 1326u);
  EXPECT_FALSE(device.IsConnected());
}

// A target at the partner's address that takes the link's answer but cannot prove itself back
// with the partner's secret is no partner: the link does not log in, so nothing of the
// mirror's is sent to it.
TEST_F(IscsiDeviceTest, ATargetThatDoesNotProveItselfBackIsALogonFailure) {
  testing::ScriptedPartner impostor;
  // The impostor knows the link's own user and secret, so the link's half of the exchange
  // succeeds. Only the answer to the link's challenge is wrong, which makes the failure below the
  // link's own decision and not the target's.
  impostor.RequireChap(kChapUser, kChapSecret, kTargetUser, "not-the-target-secret");
  std::string error;
  ASSERT_TRUE(impostor.Start(&error)) << error;
  CISCSIDevice device;
  const ConnParams connection = PartnerConnection(impostor.port());
  const CHAPAuthParams chap = Chap(kChapMutual);
  ASSERT_EQ(device.Initialize(kTransportInitiatorLibrary, &connection, &chap, 0, 15, 1), 0u);
  EXPECT_EQ(device.Connect(), 1326u);
  EXPECT_FALSE(device.IsConnected());
  ScsiPassThroughRequest request = TestUnitReady();
  EXPECT_NE(device.SendCDB2Target(&request), 0u);
}

TEST_F(IscsiDeviceTest, UnitAttentionIsRepeatedUpToItsBound) {
  StartPartner();
  CISCSIDevice device;
  ASSERT_EQ(Init(device), 0u);
  ASSERT_EQ(device.Connect(), 0u);
  // The partner hands out these answers in order, one for each arrival. The device sends the
  // request again after each of the two attentions and stops at GOOD, so one call by the caller
  // makes three arrivals.
  partner_.lun().Script(kOpTestUnitReady, {CheckCondition(kUnitAttention, 0x29, 0),
                                           CheckCondition(kUnitAttention, 0x2A, 9), Good()});
  ScsiPassThroughRequest request = TestUnitReady();
  EXPECT_EQ(device.SendCDB2Target(&request), 0u);
  EXPECT_EQ(request.ScsiStatus, 0);
  EXPECT_EQ(partner_.lun().Count(kOpTestUnitReady), 3u);

  // A partner that never stops answering UNIT ATTENTION gets the request 16 times; the attention
  // stays in the request.
  partner_.lun().Script(kOpTestUnitReady, std::vector(kUnitAttentionSendLimit,
                                                      CheckCondition(kUnitAttention, 0x29, 0)));
  request = TestUnitReady();
  // Reaching the bound is not a link error: the call returns 0, and the caller learns of the
  // attention only from ScsiStatus 2 and the sense data.
  EXPECT_EQ(device.SendCDB2Target(&request), 0u);
  EXPECT_EQ(request.ScsiStatus, 2);
  EXPECT_EQ(request.SenseInfo[2] & 0x0F, kUnitAttention);
  // Count runs on over the whole test: 3 from the first part plus 16 here gives 19. Just 16
  // attentions were scripted, so a further send would have been answered GOOD and the status check
  // above would fail as well.
  EXPECT_EQ(partner_.lun().Count(kOpTestUnitReady), 3u + kUnitAttentionSendLimit);

  // Another CHECK CONDITION is not repeated.
  partner_.lun().Script(kOpTestUnitReady, {CheckCondition(0x05, 0x24, 0)});
  request = TestUnitReady();
  EXPECT_EQ(device.SendCDB2Target(&request), 0u);
  EXPECT_EQ(request.ScsiStatus, 2);
  // One arrival more than before, 20 in all: sense key 0x05 goes straight back to the caller after
  // a single send.
  EXPECT_EQ(partner_.lun().Count(kOpTestUnitReady), 4u + kUnitAttentionSendLimit);
}

TEST_F(IscsiDeviceTest, SendKeepsAGivenTimeOutAndAlwaysSetsTheLun) {
  StartPartner();
  CISCSIDevice device;
  ASSERT_EQ(Init(device), 0u);
  ASSERT_EQ(device.Connect(), 0u);
  ScsiPassThroughRequest request = TestUnitReady();
  // A LUN the caller has set is overwritten with 0, in the caller's own request.
  request.Lun = 7;
  EXPECT_EQ(device.SendCDB2Target(&request), 0u);
  EXPECT_EQ(request.TimeOutValue, kDefaultCommandTimeoutSeconds);
  EXPECT_EQ(request.Lun, 0);
  // The request is built anew because the first send wrote the default time-out into it; sent
  // again as it was, it would already count as having a time-out given.
  request = TestUnitReady();
  request.TimeOutValue = 40;
  EXPECT_EQ(device.SendCDB2Target(&request), 0u);
  EXPECT_EQ(request.TimeOutValue, 40u);
}

TEST_F(IscsiDeviceTest, DeinitializeLogsOutAMountedTarget) {
  StartPartner();
  CISCSIDevice device;
  ASSERT_EQ(Init(device), 0u);
  ASSERT_EQ(device.Connect(), 0u);
  EXPECT_EQ(partner_.lun().LiveSessions(), 1u);
  EXPECT_EQ(device.Deinitialize(), 0u);
  // The logout has ended on the device's side, but the partner drops its session on a thread of
  // its own, so its count is polled and not read once.
  EXPECT_TRUE(Eventually([&] { return partner_.lun().LiveSessions() == 0; }));
  // And may be initialised anew.
  EXPECT_EQ(Init(device), 0u);
  EXPECT_EQ(device.Connect(), 0u);
}

// Deinitialize takes the transport away while other threads are inside SendCDB2Target. Each
// request must still return, and with a result that names one of the expected stages of the
// teardown.
TEST_F(IscsiDeviceTest, DeinitializeUnderConcurrentRequestsEndsEveryRequestCleanly) {
  StartPartner();
  CISCSIDevice device;
  ASSERT_EQ(Init(device), 0u);
  ASSERT_EQ(device.Connect(), 0u);
  std::atomic<int> sent{0}, unexpected{0};
  std::atomic<uint32_t> last_unexpected{0};
  std::vector<std::thread> senders;
  // Four threads with 200 requests each make 800 sends. Those that come after the teardown keep
  // calling the device, so the refusals of a device without a transport are covered too.
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        ScsiPassThroughRequest request = TestUnitReady();
        const uint32_t result = device.SendCDB2Target(&request);
        ++sent;
        // Done, no transport any more, not mounted (by the device or by the transport that is
        // unmounting), or ended by the logout.
        if (result != 0 && result != 6 && result != 1167 && result != 5023 && result != 995) {
          // Stored before the counter goes up, so that a count above 0 always has a result to show
          // in the failure message.
          last_unexpected = result;
          ++unexpected;
        }
      }
    });
  }
  // Waits until requests have demonstrably gone through, leaving up to 700 of the 800 to meet the
  // teardown.
  ASSERT_TRUE(Eventually([&] { return sent >= 100; }));
  EXPECT_EQ(device.Deinitialize(), 0u);
  // The senders use the device and the counters by reference, so they must be joined before the
  // results are read and before the device leaves its scope.
  for (std::thread& sender : senders) sender.join();
  EXPECT_EQ(unexpected, 0) << last_unexpected;
  EXPECT_EQ(device.GetISCSITransport(), nullptr);
}

// Logging in again takes the records as they are then: new credentials make the new login, or
// refuse it; a request still in flight puts it off (nothing is logged out).
TEST_F(IscsiDeviceTest, LoggingInAgainTakesTheNewCredentialsOnceNoRequestIsInFlight) {
  StartPartner(kChapOneWay);
  CISCSIDevice device;
  ASSERT_EQ(Init(device, kTransportInitiatorLibrary, kChapOneWay), 0u);
  ASSERT_EQ(device.Connect(), 0u);
  // Taken after the first login, as the base for the two later checks: unchanged after the attempt
  // that was put off, one more after the login that succeeds.
  const size_t logins = partner_.lun().Logins();

  partner_.lun().disk().HoldTasks(true);
  std::thread in_flight([&] {
    ScsiPassThroughRequest request = TestUnitReady();
    device.SendCDB2Target(&request);
  });
  // The request must have reached the partner before LogInAgain is called; otherwise the call
  // might find nothing in flight and log in at once.
  partner_.lun().disk().WaitUntilHeld(1);
  // The argument bounds the wait for requests in flight. The held one cannot end within 50 ms, so
  // the call gives 170 (busy) and keeps the session that is up.
  EXPECT_EQ(device.LogInAgain(std::chrono::milliseconds(50)), 170u);
  EXPECT_TRUE(device.IsConnected());
  EXPECT_EQ(partner_.lun().Logins(), logins) << "no new login while a request was in flight";
  partner_.lun().disk().ReleaseHeld();
  partner_.lun().disk().HoldTasks(false);
  in_flight.join();

  CHAPAuthParams wrong = Chap(kChapOneWay);
  Put(wrong.szChapPassword, "not-the-secret-1");
  // This replaces the stored record only. The new secret is first offered by the LogInAgain that
  // follows.
  ASSERT_EQ(device.SetCHAPAuthParams(&wrong), 0u);
  EXPECT_EQ(device.LogInAgain(std::chrono::seconds(1)), 1326u);
  // The old session does not survive a refused login: it was given up before the new one was
  // tried, so the device is left unconnected until a later LogInAgain succeeds.
  EXPECT_FALSE(device.IsConnected());
  const CHAPAuthParams right = Chap(kChapOneWay);
  ASSERT_EQ(device.SetCHAPAuthParams(&right), 0u);
  EXPECT_EQ(device.LogInAgain(std::chrono::seconds(1)), 0u);
  EXPECT_TRUE(device.IsConnected());
  // Two logins were tried since the base was taken, but the partner's count rose by one: the login
  // with the wrong secret is not in it.
  EXPECT_EQ(partner_.lun().Logins(), logins + 1);
  ScsiPassThroughRequest after = TestUnitReady();
  EXPECT_EQ(device.SendCDB2Target(&after), 0u);
}

// New credentials land while a login is in flight to a target that keeps it waiting (a partner
// node frozen, or one whose links are down): they are taken at once, not after that login, and
// the next login offers them. A link whose credentials waited for its logins kept offering the
// old ones to a partner that took them no longer. The plain device and the partner device, which
// logs in its own way.
TEST_F(IscsiDeviceTest, NewCredentialsAreTakenWhileALoginWaitsAndMakeTheNextLogin) {
  StartPartner(kChapOneWay);
  CISCSIDevice plain;
  CHAPartnerISCSIDevice partner_device;
  // The cast gives both list elements the same pointer type, which the braced list needs. Both
  // devices run the same steps through the base class.
  for (CISCSIDevice* device : {&plain, static_cast<CISCSIDevice*>(&partner_device)}) {
    SCOPED_TRACE(device == &plain ? "plain device" : "partner device");
    // A bare listener plays the frozen target: it takes the connection and reads, but nothing ever
    // answers the login.
    os::Socket listener;
    ASSERT_EQ(listener.Create(os::SocketKind::kStream), 0u);
    ASSERT_EQ(listener.Listen(*os::ParseIpv4("127.0.0.1"), 0, 4), 0u);
    const ConnParams silent = PartnerConnection(listener.LocalPort());
    CHAPAuthParams old_chap = Chap(kChapOneWay);
    Put(old_chap.szChapPassword, "not-the-secret-1");
    ASSERT_EQ(device->Initialize(kTransportInitiatorLibrary, &silent, &old_chap, 0, 15, 1), 0u);
    // Connect blocks until the login ends, so it needs a thread of its own while the test goes on
    // to change the credentials.
    auto login = std::async(std::launch::async, [&] { return device->Connect(); });
    os::Socket accepted;
    ASSERT_EQ(listener.Accept(&accepted), 0u);
    char request[48];
    ASSERT_GT(accepted.Receive(request, sizeof request), 0);  // the login waits for its answer

    const CHAPAuthParams right = Chap(kChapOneWay);
    // Also run apart, so that a call that does wait for the login shows up as a 30 s time-out and
    // not as a test that hangs.
    auto taken = std::async(std::launch::async, [&] { return device->SetCHAPAuthParams(&right); });
    const bool at_once = taken.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // Sampled right after the credentials were taken. Without it, a login that had ended by itself
    // in the meantime would make a waiting SetCHAPAuthParams look immediate.
    const bool login_still_waits = login.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    // Read while the listener is still open, since the relay below has to take over the same port:
    // the device keeps the address it was initialised with.
    const uint16_t portal = listener.LocalPort();
    accepted.Close();  // ends the login in flight
    listener.Close();
    // The results are collected only after the sockets are closed. That ends the login, so neither
    // get() can block on the silent target, whatever the two samples above showed.
    EXPECT_NE(login.get(), 0u);
    EXPECT_EQ(taken.get(), 0u);
    EXPECT_TRUE(at_once && login_still_waits) << "the new credentials waited for the login in flight";

    // The partner answers at the same portal now.
    initiator::testing::TcpRelay answering(partner_.port(), portal);
    ASSERT_EQ(answering.port(), portal);
    // No Initialize in between: the device still holds the record that began with the wrong
    // secret, so success here proves that SetCHAPAuthParams replaced it.
    EXPECT_EQ(device->Connect(), 0u) << "the next login offered the old secret";
    EXPECT_TRUE(device->IsConnected());
    EXPECT_EQ(device->Deinitialize(), 0u);
  }
}

TEST_F(IscsiDeviceTest, SecretsNeverReachTheLog) {
  // Installed before the device exists, so that the lines of its initialisation and login are
  // captured as well.
  duplane::testing::CaptureLogger logger;
  duplane::testing::ScopedServiceLogger scoped(&logger);
  StartPartner(kChapMutual);
  CISCSIDevice device;
  ASSERT_EQ(Init(device, kTransportInitiatorLibrary, kChapMutual), 0u);
  ASSERT_EQ(device.Connect(), 0u);
  bool login_logged = false;
  for (const std::string& line : logger.lines()) {
    EXPECT_EQ(line.find(kChapSecret), std::string::npos) << line;
    EXPECT_EQ(line.find(kTargetSecret), std::string::npos) << line;
    // Guards against an empty pass: if nothing about the login had been logged, the searches for
    // the secrets would succeed without proving anything. The user name may appear, the secrets
    // may not.
    login_logged = login_logged || line.find(kChapUser) != std::string::npos;
  }
  EXPECT_TRUE(login_logged);
}

// Starts each test with a partner device already mounted. As a member of the derived fixture,
// `device_` is destroyed before the partner in the base, so the device never outlives its target.
class PartnerDeviceTest : public IscsiDeviceTest {
 protected:
  void SetUp() override {
    StartPartner();
    ASSERT_EQ(Init(device_), 0u);
    ASSERT_EQ(device_.Connect(), 0u);
  }
  CHAPartnerISCSIDevice device_;
};

TEST_F(PartnerDeviceTest, ControlCommandArrivesFramedAndReportsLength) {
  uint8_t out[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  uint32_t length = sizeof(out);
  uint8_t status = 0xFF;
  // `length` goes in as the size of the buffer and comes back as the number of bytes moved.
  ASSERT_EQ(device_.SendCustomControlScsiCommand(0x21, 0x0102, 0x1122334455667788ull, out, &length,
                                                 true, &status, nullptr, true),
            0u);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(length, sizeof(out));
  const auto arrived = partner_.lun().Arrived();
  ASSERT_EQ(arrived.size(), 1u);
  // The two numbers travel with their low byte first: 0x0102 arrives as 2, 1 in bytes 2 and 3, and
  // the 64-bit value as 0x88 down to 0x11 in bytes 6 to 13.
  EXPECT_EQ(arrived[0].cdb, (std::vector<uint8_t>{0xF3, 0x21, 2, 1, 0, 0, 0x88, 0x77, 0x66, 0x55,
                                                  0x44, 0x33, 0x22, 0x11, 0, 0}));
  EXPECT_EQ(arrived[0].data, std::vector<uint8_t>(out, out + sizeof(out)));
  EXPECT_EQ(arrived[0].initiator_name, kOwnInitiator);
  EXPECT_EQ(device_.GetiScsiTransportType(), kTransportInitiatorLibrary);

  // No buffer: the length comes back 0; a buffer with length 0 has no data phase.
  length = 99;
  ASSERT_EQ(device_.SendCustomControlScsiCommand(1, 0, 0, nullptr, &length, false, &status, nullptr,
                                                 false),
            0u);
  EXPECT_EQ(length, 0u);
  length = 0;
  ASSERT_EQ(
      device_.SendCustomControlScsiCommand(1, 0, 0, out, &length, false, &status, nullptr, false),
      0u);
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(partner_.lun().Arrived().back().data.empty());
}

TEST_F(PartnerDeviceTest, ControlCommandCheckConditionReturnsStatusAndSenseWithoutRepeat) {
  // Unlike SendCDB2Target, this path hands a UNIT ATTENTION straight to the caller. Only one is
  // scripted, so a repeat would have come back GOOD and raised the count to 2.
  partner_.lun().Script(0xF3, {CheckCondition(kUnitAttention, 0x29, 0)});
  uint8_t in[8] = {};
  uint32_t length = sizeof(in);
  uint8_t status = 0;
  uint8_t sense[18] = {};
  ASSERT_EQ(
      device_.SendCustomControlScsiCommand(3, 1, 0, in, &length, false, &status, sense, false), 0u);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(sense[2] & 0x0F, kUnitAttention);
  // Byte 12 of fixed-format sense data is the additional sense code, here the 0x29 that was
  // scripted.
  EXPECT_EQ(sense[12], 0x29);
  EXPECT_EQ(partner_.lun().Count(0xF3), 1u);
}

TEST_F(PartnerDeviceTest, SendersRefuseBadArgumentsAndAnUnmountedTarget) {
  uint8_t buffer[4] = {};
  uint8_t status = 0;
  const uint64_t sector = 0;
  // The argument checks run while the target is mounted, so each 87 can come only from the
  // arguments: a buffer without a length, no place for the status, no sector.
  EXPECT_EQ(
      device_.SendCustomControlScsiCommand(1, 0, 0, buffer, nullptr, true, &status, nullptr, false),
      87u);
  EXPECT_EQ(device_.SendCustomControlScsiCommand(1, 0, 0, nullptr, nullptr, true, nullptr, nullptr,
                                                 false),
            87u);
  EXPECT_EQ(device_.SendSyncCustomWriteScsiCommand(nullptr, 1, buffer, 4, 2, &status, nullptr),
            87u);
  EXPECT_EQ(device_.SendSyncCustomWriteScsiCommand(&sector, 1, buffer, 4, 2, nullptr, nullptr),
            87u);
  EXPECT_EQ(device_.Disconnect(), 0u);
  // Disconnecting twice gives 0 again, as the device is still initialised; only an uninitialised
  // one answers 1168.
  EXPECT_EQ(device_.Disconnect(), 0u);
  EXPECT_EQ(device_.SendCustomControlScsiCommand(1, 0, 0, nullptr, nullptr, true, &status, nullptr,
                                                 false),
            1167u);
  EXPECT_EQ(device_.SendSyncCustomWriteScsiCommand(&sector, 1, buffer, 4, 2, &status, nullptr),
            1167u);
  PartnerAsyncScsiRequest request;
  EXPECT_EQ(device_.SendAsyncScsiCommand(&request), 1167u);
  // Covers every call above: neither the bad arguments nor the unmounted target let anything
  // through to the partner.
  EXPECT_EQ(partner_.lun().Arrived().size(), 0u);
}

TEST_F(PartnerDeviceTest, DataWriteArrivesWithSectorCountAndType) {
  std::vector<uint8_t> data(2 * 512, 0x5A);
  const uint64_t sector = 0x0102030405060708ull;
  uint8_t status = 0xFF;
  ASSERT_EQ(device_.SendSyncCustomWriteScsiCommand(&sector, 2, data.data(), uint32_t(data.size()),
                                                   259, &status, nullptr),
            0u);
  EXPECT_EQ(status, 0);
  const auto arrived = partner_.lun().Arrived();
  ASSERT_EQ(arrived.size(), 1u);
  // Here the high byte comes first, unlike in the control command: the sector fills bytes 2 to 9
  // and the count of 2 fills bytes 10 to 13. The type 259 is 0x103, and byte 14 carries its low
  // byte, 3.
  EXPECT_EQ(arrived[0].cdb,
            (std::vector<uint8_t>{0xF2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 2, 3, 0}));
  EXPECT_EQ(arrived[0].data, data);
}

// The context shared by several asynchronous requests. Completions arrive on threads of the
// transport, so the count is changed and read under the lock.
struct AsyncOutcome {
  std::mutex lock;
  std::condition_variable done;
  int calls = 0;
  static void Complete(void* context) {
    auto* outcome = static_cast<AsyncOutcome*>(context);
    std::lock_guard<std::mutex> hold(outcome->lock);
    ++outcome->calls;
    outcome->done.notify_all();
  }
  // `count` is the total since the record was made, not the number of further calls: after
  // Wait(1), the second completion is awaited with Wait(2). Gives false when 30 s pass first.
  bool Wait(int count) {
    std::unique_lock<std::mutex> hold(lock);
    return done.wait_for(hold, std::chrono::seconds(30), [&] { return calls >= count; });
  }
};

TEST_F(PartnerDeviceTest, AsyncRequestsCompleteOnceWithTheirOutcome) {
  partner_.lun().Script(0xF2, {Good(), CheckCondition(0x03, 0x11, 0)});
  AsyncOutcome outcome;
  std::vector<uint8_t> data(512, 1);
  PartnerAsyncScsiRequest good, bad;
  for (PartnerAsyncScsiRequest* request : {&good, &bad}) {
    request->scsi = MakeWriteRequest(9, 4, 1, data.data(), 512, 1);
    request->completion = &AsyncOutcome::Complete;
    request->context = &outcome;
    // A value no outcome should leave behind, so that the 0 expected later must have been written
    // by the device.
    request->system_error = 0xFFFF;
  }
  bad.scsi.TimeOutValue = 30;
  ASSERT_EQ(device_.SendAsyncScsiCommand(&good), 0u);
  // The second request is held back until the first has completed, because the scripted answers go
  // out in order of arrival and `good` must get the first.
  ASSERT_TRUE(outcome.Wait(1));
  ASSERT_EQ(device_.SendAsyncScsiCommand(&bad), 0u);
  ASSERT_TRUE(outcome.Wait(2));
  EXPECT_EQ(outcome.calls, 2);
  EXPECT_EQ(good.system_error, 0u);
  EXPECT_EQ(good.scsi.ScsiStatus, 0);
  EXPECT_EQ(good.scsi.TimeOutValue, kDefaultCommandTimeoutSeconds);
  EXPECT_EQ(good.scsi.Lun, 0);
  EXPECT_EQ(good.partner_device, &device_);
  // The exchange itself worked, so the system error is 0 even for the failed write; the failure is
  // in ScsiStatus and the sense key 0x03.
  EXPECT_EQ(bad.system_error, 0u);
  EXPECT_EQ(bad.scsi.ScsiStatus, 2);
  EXPECT_EQ(bad.scsi.SenseInfo[2] & 0x0F, 0x03);
  EXPECT_EQ(bad.scsi.TimeOutValue, 30u);
}

TEST_F(PartnerDeviceTest, DeinitializeWaitsForRequestsInFlight) {
  partner_.lun().Script(0xF2, {});
  AsyncOutcome outcome;
  std::vector<uint8_t> data(512, 1);
  // Sized once and never grown: the device holds the address of each element until its completion
  // has run, so the elements must not move.
  std::vector<PartnerAsyncScsiRequest> requests(32);
  for (PartnerAsyncScsiRequest& request : requests) {
    request.scsi = MakeWriteRequest(0, 1, 1, data.data(), 512, 2);
    request.completion = &AsyncOutcome::Complete;
    request.context = &outcome;
    ASSERT_EQ(device_.SendAsyncScsiCommand(&request), 0u);
  }
  EXPECT_EQ(device_.Deinitialize(), 0u);
  // Every request completed (some with 995 when the logout caught them) before the transport went.
  std::lock_guard<std::mutex> hold(outcome.lock);
  // Checked without a Wait: Deinitialize may return only after the last completion has run, and a
  // completion that came later would leave the count below 32 here.
  EXPECT_EQ(outcome.calls, 32);
}

}  // namespace
}  // namespace duplane
