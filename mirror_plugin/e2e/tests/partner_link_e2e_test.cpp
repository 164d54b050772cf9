// The partner link against a second storage node: both transports log in to the partner's demo
// device without CHAP, with CHAP and with mutual CHAP (set on its targets over the control
// protocol); the node hosts the operating system's initiator, so a persistent login made
// through the plug-in's transport into the node's initiator comes back when the node starts, and
// a stopped node leaves no session on its partner; and both transports live through their
// partner killed with kill -9 under load, and a partner device's commands to a killed partner
// end at the device's own time-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "mirror_plugin/e2e/tests/partner_nodes_fixture.h"
#include "mirror_plugin/link/iscsi_device.h"
#include "mirror_plugin/link/partner_command_codes.h"
#include "mirror_plugin/link/partner_iscsi_device.h"
#include "mirror_plugin/link/transport/initiator_library_transport.h"
#include "mirror_plugin/link/transport/os_initiator_transport.h"
#include "mirror_plugin/runtime/tests/capture_logger.h"
#include "tests/support/eventually.h"

namespace duplane::e2e {
namespace {

constexpr uint8_t kTestUnitReady = 0x00;

ScsiPassThroughRequest TestUnitReady() {
  ScsiPassThroughRequest request = initiator::EmptyPassThroughRequest();
  request.CdbLength = 6;
  request.DataIn = initiator::kNoData;
  request.Cdb[0] = kTestUnitReady;
  request.TimeOutValue = 15;
  return request;
}

using test_support::Eventually;

bool Holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(PartnerNodesTest, BothTransportsReachThePartnersDemoDeviceWithEachChapKind) {
  HostInitiatorService(initiator_state_.path());
  struct Case {
    uint32_t chap;
    const char* target;  // "" the demo target
  };
  for (const uint32_t kind : {kTransportOsInitiator, kTransportInitiatorLibrary}) {
    for (const Case& c : {Case{kChapNone, ""}, Case{kChapOneWay, kChapTarget},
                          Case{kChapMutual, kMutualTarget}}) {
      SCOPED_TRACE(std::to_string(kind) + "/" + std::to_string(c.chap));
      const std::string target = *c.target != '\0' ? c.target : partner().demo_target;
      CISCSIDevice device;
      const ConnParams connection = Connection(target);
      const CHAPAuthParams chap = Chap(c.chap);
      ASSERT_EQ(device.Initialize(kind, &connection, &chap, 0, 15, 1), 0u);
      ASSERT_EQ(device.Connect(), 0u);
      EXPECT_TRUE(device.IsConnected());
      EXPECT_TRUE(Holds(PartnerSessions(target), kOwnInitiator));
      ScsiPassThroughRequest request = TestUnitReady();
      EXPECT_EQ(device.SendCDB2Target(&request), 0u);
      EXPECT_EQ(request.ScsiStatus, 0u);
      uint32_t list_length = 0;
      EXPECT_EQ(device.SendReportLunsCommand(&list_length), 0u);
      EXPECT_EQ(list_length, 8u);  // one LUN
      EXPECT_EQ(device.Disconnect(), 0u);
      EXPECT_EQ(device.Deinitialize(), 0u);
      EXPECT_TRUE(Eventually([&] { return !Holds(PartnerSessions(target), kOwnInitiator); }));
    }
  }
  // A wrong secret is refused as a failed logon by either transport.
  for (const uint32_t kind : {kTransportOsInitiator, kTransportInitiatorLibrary}) {
    CISCSIDevice device;
    const ConnParams connection = Connection(kChapTarget);
    CHAPAuthParams chap = Chap(kChapOneWay);
    std::strcpy(chap.szChapPassword, "not-the-secret-9");
    ASSERT_EQ(device.Initialize(kind, &connection, &chap, 0, 15, 1), 0u);
    EXPECT_EQ(device.Connect(), 1326u) << kind;
  }
}

TEST_F(PartnerNodesTest, MutualChapIsRefusedWithoutItsHalvesAndNoSecretReachesTheLogs) {
  for (const char* options : {" -chapName:\"a-name\" -chapSecret:\"a-secret-123\" -peerName:\"peer\"",
                              " -peerName:\"peer\" -peerSecret:\"peer-secret-12\""}) {
    std::string line = "permission -cmd:add -TargetName:\"";
    line.append(kChapTarget).append("\" -initiator:\"*\"").append(options);
    EXPECT_EQ(Line(2, line).GetCode(), 106) << line;
  }
  ASSERT_EQ(nodes_.Stop(2), 0);
  const std::string log = partner().data_folder + "/logs/service.log";
  std::ifstream file(log);
  const std::string text{std::istreambuf_iterator<char>(file), {}};
  ASSERT_FALSE(text.empty()) << log;
  for (const char* secret : {kChapSecret, kTargetChapSecret}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << log;
  }
}

TEST_F(PartnerNodesTest, TheNodeHostsTheInitiatorAPersistentLoginComesBackAndStoppingLeavesNoSession) {
  namespace fs = std::filesystem;
  const std::string state = own().data_folder + "/initiator";
  EXPECT_TRUE(fs::is_directory(state));
  EXPECT_FALSE(fs::is_empty(state)) << "the node's initiator keeps its state there";

  // Node 1 stopped, its initiator's state takes a persistent login made through the plug-in's
  // transport under the node's own name (as a local mount makes it).
  ASSERT_EQ(nodes_.Stop(1), 0) << own().process.output();
  HostInitiatorService(state);
  ASSERT_EQ(CMSInitiatorISCSITransport::InitializeMSInitiatorCore(), 0u);
  std::string node_name;
  ASSERT_EQ(CMSInitiatorISCSITransport::GetCurrentInitiatorName(&node_name), 0u);
  const ConnParams connection = Connection("", "");
  const CHAPAuthParams chap = Chap(kChapNone);
  ASSERT_EQ(CMSInitiatorISCSITransport::MountPersistentTarget(&connection, &chap, false, true), 0u);
  EXPECT_FALSE(Holds(PartnerSessions(partner().demo_target), node_name));
  service_.Stop();
  service_running_ = false;

  // The node starts its initiator before its plug-ins: the login comes back, and the plug-in's
  // start-up clean-up leaves a session under the node's own name alone.
  std::string error;
  ASSERT_TRUE(nodes_.Start(1, &error)) << error;
  EXPECT_TRUE(Eventually([&] { return Holds(PartnerSessions(partner().demo_target), node_name); }));

  // Stopped, the node logs its sessions out on its way down.
  ASSERT_EQ(nodes_.Stop(1), 0) << own().process.output();
  EXPECT_TRUE(Eventually([&] { return !Holds(PartnerSessions(partner().demo_target), node_name); }));
}

TEST_F(PartnerNodesTest, TheOsTransportsSessionComesBackAfterItsPartnerIsKilledUnderLoad) {
  HostInitiatorService(initiator_state_.path());
  CMSInitiatorISCSITransport transport;
  ASSERT_EQ(transport.CoreInitialization(), 0u);
  ASSERT_EQ(transport.MountTarget(Connection(), Chap(kChapNone)), 0u);

  // Requests wait at most a second: while the partner is away they time out (1460) or find
  // the session lost (1167); the service logs the session in again by itself.
  std::atomic<bool> stop{false}, restarted{false};
  std::atomic<int> failed{0}, served_after_restart{0}, other{0};
  std::thread load([&] {
    while (!stop) {
      ScsiPassThroughRequest request = TestUnitReady();
      request.TimeOutValue = 1;
      const uint32_t result = transport.SendCDB2Target(&request);
      if (result == 0 && restarted) {
        ++served_after_restart;
      } else if (result == 1460 || result == 1167) {
        ++failed;
      } else if (result != 0) {
        ++other;
      }
    }
  });
  nodes_.Kill(2);
  ASSERT_TRUE(Eventually([&] { return failed > 0; }));
  std::string error;
  ASSERT_TRUE(nodes_.Start(2, &error)) << error;
  restarted = true;
  const bool served = Eventually([&] { return served_after_restart > 0; });
  stop = true;
  load.join();
  EXPECT_TRUE(served) << "no request served after the partner came back";
  EXPECT_EQ(other, 0);
  LogIn(2);
  EXPECT_TRUE(Holds(PartnerSessions(partner().demo_target), kOwnInitiator));
  EXPECT_EQ(transport.UnmountTarget(), 0u);
  EXPECT_TRUE(Eventually([&] { return !Holds(PartnerSessions(partner().demo_target), kOwnInitiator); }));
}

// A channel that stops aborts the requests of its transport: one that waits for its killed
// partner to come back fails at once (1167) instead of holding the channel's stop, and with it
// the close of its device, until its own time-out (1460).
TEST_F(PartnerNodesTest, AbortedRequestsOfTheOsTransportEndAtOnceWhileItsPartnerIsAway) {
  HostInitiatorService(initiator_state_.path());
  CMSInitiatorISCSITransport transport;
  ASSERT_EQ(transport.CoreInitialization(), 0u);
  ASSERT_EQ(transport.MountTarget(Connection(), Chap(kChapNone)), 0u);
  nodes_.Kill(2);
  // Short requests until one sees the partner gone: the session is logging in again.
  ASSERT_TRUE(Eventually([&] {
    ScsiPassThroughRequest probe = TestUnitReady();
    probe.TimeOutValue = 1;
    const uint32_t result = transport.SendCDB2Target(&probe);
    return result == 1460 || result == 1167;
  }));
  // Its own time-out is longer than the whole test may take.
  std::atomic<uint32_t> result{0};
  std::thread waiting([&] {
    ScsiPassThroughRequest request = TestUnitReady();
    request.TimeOutValue = 90;
    result = transport.SendCDB2Target(&request);
  });
  transport.AbortRequests();
  waiting.join();
  EXPECT_EQ(result, 1167u);
  // The mount is still released as usual, its session already gone.
  EXPECT_EQ(transport.UnmountTarget(), 0u);
  EXPECT_FALSE(transport.IsTargetMounted());
}

// A partner device's control commands and data writes carry the device's send time-out: to a
// partner that is gone each ends within it (a second here), not after the minute the operating
// system's initiator holds a request without one while it logs in again: refused at once as a
// device that is gone when the initiator saw the loss more than a second before the request,
// else held and run out (when the initiator saw the loss is up to its reader, and under load the
// first request may already come more than a second after it, so either may come for each). A
// write without a time-out would be held a minute after the loss.
TEST_F(PartnerNodesTest, APartnerDevicesCommandsToAKilledPartnerEndAtTheDevicesTimeOut) {
  HostInitiatorService(initiator_state_.path());
  CHAPartnerISCSIDevice device;
  const ConnParams connection = Connection();
  const CHAPAuthParams chap = Chap(kChapNone);
  ASSERT_EQ(device.Initialize(kTransportOsInitiator, &connection, &chap, 0, 1, 1), 0u);
  ASSERT_EQ(device.Connect(), 0u);
  nodes_.Kill(2);
  std::vector<uint8_t> block(512);
  const uint64_t first_sector = 0;
  struct Send {
    const char* what;
    std::function<uint32_t()> send;
    std::vector<uint32_t> results;
  };
  const Send sends[] = {
      {"the control command, held for its time-out or refused",
       [&] {
         uint8_t status = 0xFF;
         uint32_t length = 0;
         return device.SendCustomControlScsiCommand(COMMAND_HA_IS_DEVICE_READY, 1, 1, nullptr,
                                                    &length, false, &status, nullptr, false);
       },
       {1167u, 1460u}},
      {"the data write, refused or run out",
       [&] {
         uint8_t status = 0xFF;
         return device.SendSyncCustomWriteScsiCommand(&first_sector, 1, block.data(), 512, 1,
                                                      &status, nullptr);
       },
       {1167u, 1460u}}};
  for (const Send& send : sends) {
    const auto started = std::chrono::steady_clock::now();
    const uint32_t result = send.send();
    EXPECT_NE(std::find(send.results.begin(), send.results.end(), result), send.results.end())
        << send.what << ": " << result;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30)) << send.what;
  }
  EXPECT_EQ(device.Disconnect(), 0u);
}

TEST_F(PartnerNodesTest, TheLibraryTransportLivesThroughItsPartnerKilledUnderLoad) {
  duplane::testing::CaptureLogger logger;
  duplane::testing::ScopedServiceLogger scoped(&logger);
  CNIXInitiatorISCSITransport transport(0x0001);
  ASSERT_EQ(transport.CoreInitialization(), 0u);
  const ConnParams connection = Connection();
  ASSERT_EQ(transport.MountTarget(connection, Chap(kChapNone)), 0u);

  std::atomic<bool> stop{false};
  std::atomic<int> refused{0}, other{0};
  std::thread load([&] {
    while (!stop) {
      ScsiPassThroughRequest request = TestUnitReady();
      const uint32_t result = transport.SendCDB2Target(&request);
      if (result == 5023) {
        ++refused;
      } else if (result != 0 && result != 1627) {
        ++other;
      }
    }
  });
  nodes_.Kill(2);
  ASSERT_TRUE(Eventually([&] { return transport.state() == kTransportRestoring; }));
  ASSERT_TRUE(Eventually([&] { return refused > 0; }));
  std::string error;
  ASSERT_TRUE(nodes_.Start(2, &error)) << error;
  ASSERT_TRUE(Eventually([&] { return transport.state() == kTransportMounted; }));
  stop = true;
  load.join();
  EXPECT_EQ(other, 0);
  ScsiPassThroughRequest request = TestUnitReady();
  EXPECT_EQ(transport.SendCDB2Target(&request), 0u);
  LogIn(2);
  EXPECT_TRUE(Eventually([&] { return Holds(PartnerSessions(partner().demo_target), kOwnInitiator); }));

  // Killed again, and unmounted while the transport restores: the restore is cancelled.
  nodes_.Kill(2);
  ASSERT_TRUE(Eventually([&] {
    ScsiPassThroughRequest probe = TestUnitReady();
    transport.SendCDB2Target(&probe);
    return transport.state() == kTransportRestoring;
  }));
  EXPECT_EQ(transport.UnmountTarget(), 0u);
  EXPECT_EQ(transport.state(), kTransportNotMounted);
  const auto messages = logger.Messages();
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& line) {
    return line.find("routing was cancelled by UnmountTarget call.") != std::string::npos;
  }));
}

}  // namespace
}  // namespace duplane::e2e
