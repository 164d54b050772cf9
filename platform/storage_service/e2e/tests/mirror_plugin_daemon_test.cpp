// The mirror plug-in inside the storage daemon, build/bin/lumivane-storage-service started as a
// process of its own on 127.B.0.1 and driven over its control port by the console's client: an
// image file made by the plug-in's module request, a mirrored device added over it, listed,
// asked its device requests and removed; a module answer larger than the service's first
// buffer comes back whole.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control_client/command_builder.h"
#include "control_client/command_transform.h"
#include "control_client/connection/lv_socket.h"
#include "control_client/connection/sockets_storage.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/logging/log_sink.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/storage_service/e2e/tests/daemon_lines.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "tests/support/storage_nodes.h"

namespace {

using test_support::StorageNodes;

namespace fs = std::filesystem;

constexpr char kDevice[] = "mirror1";
constexpr char kImage[] = "images\\mirror1.img";

class MirrorPluginDaemonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    std::string error;
    ASSERT_TRUE(nodes_.StartAll(&error)) << error;
    ASSERT_NO_FATAL_FAILURE(storage_service::e2e::LogInToNode(nodes_.node(1), &host_));
  }
  void TearDown() override {
    LumivaneFacade::Shutdown();
    if (nodes_.node(1).process.IsStarted()) {
      EXPECT_EQ(nodes_.Stop(1), 0) << nodes_.node(1).process.output();
    }
  }

  // Sends one protocol line on the logged-in connection, for the requests that no command of
  // the client's transform table spells; the reply parsed with `resultKey` as its result, its
  // text kept in reply_.
  CLVResponse Line(const std::string& line, const std::string& resultKey = "") {
    return storage_service::e2e::SendLine(host_, line, resultKey, &reply_);
  }
  // A connection of its own, logged in, for a thread that sends lines beside the main one.
  std::unique_ptr<CLVSocket> OwnConnection() {
    const test_support::StorageNode& node = nodes_.node(1);
    auto socket = std::make_unique<CLVSocket>(Profile::kConsole, SilentLogSink());
    std::string text;
    if (socket->Connect(node.address, node.control_port, "stress") != 0 ||
        socket->ReceiveText(text, CLVSocket::kModeWholeReply) <= 0 ||
        socket->Send("login root " +
                     storage_service::testing::ReadControlPassword(node.data_folder) + "\r\n") != 0 ||
        socket->ReceiveText(text, CLVSocket::kModeWholeReply) <= 0 || text.rfind("200", 0) != 0) {
      return nullptr;
    }
    // As the console does: a request may wait behind a removal or an addition of its device,
    // which on a loaded machine takes longer than the one second a receive waits by default.
    socket->SetTimeout(40);
    return socket;
  }
  void MakeImageAndHeader();
  fs::path ImageFolder() { return fs::path(nodes_.node(1).data_folder) / "volumes" / "C" / "images"; }

  test_support::StorageNodes nodes_{1, test_support::NodeOptions{std::nullopt, {}, 30000}};
  HostID host_;
  std::string reply_;
};

void MirrorPluginDaemonTest::MakeImageAndHeader() {
  // The image file, made by the module through the client's own image command.
  LVCommandBuilder image("createVorlanset");
  // The client names the plug-in by its file's name: its type name has a blank, which an
  // unquoted part of a line cannot carry.
  image.AddParam("pluginname", "Duplane");
  image.AddParam("CreateImage", kImage);
  image.AddParam("Size", "4");
  CLVResponse response;
  response.SetResultKey("CreateImage");
  ASSERT_EQ(LumivaneFacade::SendCommand(host_, &response, image.GetXml()), 0);
  EXPECT_TRUE(response.IsOK()) << response.GetCode() << " " << response.GetDescription();
  EXPECT_EQ(response.GetResultValue(), "Completed");
  std::error_code error;
  EXPECT_EQ(fs::file_size(ImageFolder() / "mirror1.img", error), 4u << 20) << error.message();

  // Its header: the local node and one synchronous partner, with CHAP, on its own loopback
  // address.
  response = Line(std::string("control ") + storage_service::e2e::kMirrorModule +
                      " -CreateHeader:\"\" -DeviceHeaderPath:\"images\\mirror1.img\""
                      " -file:\"C:\\images\\mirror1.img\" -size:\"4\" -name:\"mirror1\""
                      " -PartnerTargetName:\"#p0=iqn.local;#p1=iqn.partner\" -Priority:\"#p0=1;#p1=0\""
                      " -PartnerIP:\"#p0=" + StorageNodes::AddressOf(1) + ":sync:3260:1;#p1=" + StorageNodes::AddressOf(2) + ":sync:3260:1,"
                      + StorageNodes::AddressOf(2) + ":heartbeat:3261:2\" -AuthChapType:\"#p0=None;#p1=Chap\""
                      " -AuthChapLogin:\"#p1=initiator\" -AuthChapPassword:\"#p1=partner-password\""
                      " -AuthMChapName:\"#p1=\" -AuthMChapSecret:\"#p1=\"",
                  "CreateHeader");
  ASSERT_EQ(response.GetResultValue(), "Completed") << reply_;
}

TEST_F(MirrorPluginDaemonTest, AMirroredDeviceLivesThroughTheControlPort) {
  ASSERT_NO_FATAL_FAILURE(MakeImageAndHeader());
  // The header's partner secret was sealed under a key the node keeps with its other keys,
  // readable by its owner alone, whichever account started it.
  const fs::path key = fs::path(nodes_.node(1).data_folder) / "config" / "duplane-header.key";
  ASSERT_TRUE(fs::exists(key));
  EXPECT_EQ(fs::status(key).permissions() & (fs::perms::group_all | fs::perms::others_all),
            fs::perms::none);
  CLVResponse response = Line(std::string("add ") + kDevice + " iqn.2026-12.local.lumivane:mirror1 -module:" +
                  storage_service::e2e::kMirrorModule + " -file:\"" + kImage + "\" -SerialId:\"SER7\"");
  ASSERT_TRUE(response.IsOK()) << response.GetCode() << " " << response.GetDescription();

  ASSERT_EQ(LumivaneFacade::GetListDevice(host_, &response, 0), 0);
  EXPECT_EQ(response.GetParam("Device/DeviceName"), kDevice) << response.GetXmlText();
  EXPECT_EQ(response.GetParam("Device/DeviceType"), "Du Plane");
  EXPECT_EQ(response.GetParam("Device/ha_serialid_string"), "SER7") << response.GetXmlText();
  EXPECT_EQ(response.GetParam("Device/TargetName"), "iqn.2026-12.local.lumivane:mirror1");

  // Device requests reach the plug-in and answer their own texts.
  struct Case {
    const char* request;
    const char* key;  // the answer's pair
    const char* answer;
  };
  const Case cases[] = {
      {"-GetType:\"\"", "Type", "Duplane"},
      // The header names a partner, which a single node cannot tell of a new delay.
      {"-SetDelayForSynchronization:\"70\"", "SetDelayForSynchronization",
       "Failed: connection with partner node is invalid."},
      {"-Synchronize:\"\" -SynchronizationType:\"1\"", "Synchronize",
       "Failed: can't find available or valid partner for synchronization."},
      {"-RemovePartner:\"iqn.2026-12.local.lumivane:no-partner\"", "RemovePartner",
       "Failed: operation cannot be completed."},
      // A request the plug-in does not know: one word the reply reader takes as a key.
      {"-NoSuchRequest:\"\"", "UnknownCommand", "Failed: operation cannot be completed."},
      {"-DisksInfo:\"\"", "DisksInfo", "Completed"},
  };
  for (const Case& c : cases) {
    const std::string line = std::string("control ") + kDevice + " " + c.request;
    EXPECT_EQ(Line(line, c.key).GetResultValue(), c.answer) << line << "\n" << reply_;
  }
  EXPECT_NE(reply_.find("image1=4194304\r\n"), std::string::npos) << reply_;

  // A listing larger than the service's first answer buffer: the plug-in asks for more and the
  // service asks again, so every file arrives.
  for (int n = 0; n < 10; ++n) {
    std::ofstream(ImageFolder() / ("extra" + std::to_string(n) + ".img")) << "x";
  }
  response = Line(std::string("control ") + storage_service::e2e::kMirrorModule + " -ListDir:\"images\"");
  EXPECT_TRUE(response.IsOK()) << response.GetCode() << " " << response.GetDescription();
  for (int n = 0; n < 10; ++n) {
    EXPECT_NE(reply_.find("File=extra" + std::to_string(n) + ".img "), std::string::npos) << n << "\n" << reply_;
  }

  response = Line(std::string("remove ") + kDevice + " -force:yes");
  EXPECT_TRUE(response.IsOK()) << response.GetCode() << " " << response.GetDescription();
  ASSERT_EQ(LumivaneFacade::GetListDevice(host_, &response, 0), 0);
  EXPECT_EQ(response.GetXmlText().find(kDevice), std::string::npos) << response.GetXmlText();
}

// Sessions of the mirrored device's target through the node's iSCSI port: the header's partner
// logs in under its node name and is served although the node has not become active; the same
// name in other letters is a client, which an inactive node does not let in.
TEST_F(MirrorPluginDaemonTest, APartnersSessionIsServedAndAClientsIsNotLetInWhileInactive) {
  ASSERT_NO_FATAL_FAILURE(MakeImageAndHeader());
  const std::string target = "iqn.2026-12.local.lumivane:mirror1";
  ASSERT_TRUE(Line(std::string("add ") + kDevice + " " + target + " -module:" + storage_service::e2e::kMirrorModule +
                   " -file:\"" + kImage + "\" -SerialId:\"SER7\"")
                  .IsOK())
      << reply_;
  const test_support::StorageNode& node = nodes_.node(1);
  using Session = storage_service::e2e::IscsiSession;
  std::string error;
  Session partner;
  ASSERT_TRUE(partner.Connect(node.iscsi_port, target, "iqn.partner", &error, nullptr,
                              node.address))
      << error;
  EXPECT_EQ(partner.Command({0x28, 0, 0, 0, 0, 0, 0, 0, 8, 0}, {}, 4096).status, 0);  // READ(10)
  EXPECT_EQ(partner.Command({0x12, 0, 0, 0, 36, 0}, {}, 36).status, 0);              // INQUIRY
  // READ DEFECT DATA(12) is no command of a mirrored device, whoever sends it.
  const Session::Outcome defects = partner.Command({0xB7, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0}, {}, 8);
  EXPECT_EQ(defects.status, 2);
  EXPECT_EQ(defects.key, 0x05);
  EXPECT_EQ(defects.asc, 0x20);
  EXPECT_EQ(defects.ascq, 0x00);
  // A reset of the mirrored LUN is carried out by the device, which has the service abort the
  // tasks of the target's other sessions.
  EXPECT_EQ(partner.LogicalUnitReset(), 0);
  EXPECT_EQ(partner.Command({0x00, 0, 0, 0, 0, 0}, {}).status, 0);

  Session client;
  EXPECT_FALSE(client.Connect(node.iscsi_port, target, "IQN.PARTNER", &error, nullptr,
                              node.address));
  EXPECT_NE(error.find("Service unavailable"), std::string::npos) << error;
  std::ifstream log(fs::path(node.data_folder) / "logs" / "service.log");
  const std::string lines((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(lines.find("Client initiator IQN.PARTNER is trying to register"), std::string::npos);
  EXPECT_NE(lines.find("refused the session (code 21)"), std::string::npos);
  EXPECT_NE(lines.find("The LV_SESSIONS_TASK_ABORT_WITH_EXCEPTION call has completed successfully."),
            std::string::npos);
}

// A device added on a target without a serial id opens with the serial its header recorded, is
// told its target by the service and keeps both in its record; a record kept before records
// named the target opens again at the next start from the target that maps it.
TEST_F(MirrorPluginDaemonTest, ADeviceKeptWithoutSerialOrTargetKeysOpensAgainAtTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(MakeImageAndHeader());
  const std::string target = "iqn.2026-12.local.lumivane:mirror1";
  CLVResponse response = Line(std::string("add ") + kDevice + " " + target + " -module:" + storage_service::e2e::kMirrorModule +
                              " -file:\"" + kImage + "\"");
  ASSERT_TRUE(response.IsOK()) << response.GetCode() << " " << response.GetDescription();
  ASSERT_EQ(LumivaneFacade::GetListDevice(host_, &response, 0), 0);
  const std::string serial = response.GetParam("Device/ha_serialid_string");
  EXPECT_EQ(serial.size(), 16u) << "the header's own serial: " << response.GetXmlText();

  const fs::path records = fs::path(nodes_.node(1).data_folder) / "config" / "devices.conf";
  std::string text;
  {
    std::ifstream in(records, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string kept = "\tOwnTargetName\t" + target;
  const size_t at = text.find(kept);
  ASSERT_NE(at, std::string::npos) << text;
  LumivaneFacade::Shutdown();
  ASSERT_EQ(nodes_.Stop(1), 0) << nodes_.node(1).process.output();
  text.erase(at, kept.size());
  std::ofstream(records, std::ios::binary | std::ios::trunc) << text;

  std::string error;
  ASSERT_TRUE(nodes_.Start(1, &error)) << error;
  LumivaneFacade::Initialise(Profile::kConsole);
  ASSERT_NO_FATAL_FAILURE(storage_service::e2e::LogInToNode(nodes_.node(1), &host_));
  ASSERT_EQ(LumivaneFacade::GetListDevice(host_, &response, 0), 0);
  EXPECT_EQ(response.GetParam("Device/DeviceName"), kDevice)
      << response.GetXmlText() << nodes_.node(1).process.output();
  EXPECT_EQ(response.GetParam("Device/ha_serialid_string"), serial);
  EXPECT_EQ(Line(std::string("control ") + kDevice + " -GetType:\"\"", "Type").GetResultValue(),
            "Duplane")
      << reply_;
}

// Eight connections ask a device its requests while a ninth removes and adds it again, bounded
// in cycles and time: a request either reaches the device or is told it is not there, and the
// service lives through it all (a request on a device being closed killed it).
TEST_F(MirrorPluginDaemonTest, RequestsRacingRemoveAndAddLeaveTheServiceRunning) {
  ASSERT_NO_FATAL_FAILURE(MakeImageAndHeader());
  const std::string add = std::string("add ") + kDevice + " iqn.2026-12.local.lumivane:mirror1 -module:" +
                          storage_service::e2e::kMirrorModule + " -file:\"" + kImage + "\"";
  ASSERT_TRUE(Line(add).IsOK()) << reply_;

  std::vector<std::unique_ptr<CLVSocket>> connections;
  for (int i = 0; i < 8; ++i) {
    connections.push_back(OwnConnection());
    ASSERT_TRUE(connections.back()) << i;
  }
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> answered{0}, lost{0};
  const char* requests[] = {"-GetDeviceInfoInXML:\"\"", "-DisksInfo:\"\"",
                            "-SetDelayForSynchronization:\"60\"", "-AvailableActions:\"\""};
  std::vector<std::thread> askers;
  for (size_t i = 0; i < connections.size(); ++i) {
    askers.emplace_back([&, i] {
      const std::string line = std::string("control ") + kDevice + " " + requests[i % 4] + "\r\n";
      std::string text;
      while (!stop.load()) {
        if (connections[i]->Send(line) != 0 ||
            connections[i]->ReceiveText(text, CLVSocket::kModeWholeReply) <= 0) {
          ++lost;
          return;
        }
        ++answered;
      }
    });
  }
  constexpr int kCycles = 150;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  int cycle = 0;
  for (; cycle < kCycles && std::chrono::steady_clock::now() < deadline; ++cycle) {
    const bool removed = Line(std::string("remove ") + kDevice + " -force:yes").IsOK();
    const std::string removal = reply_;
    const bool added = Line(add).IsOK();
    if (!removed || !added) {
      ADD_FAILURE() << "cycle " << cycle << ": " << removal << reply_;
      break;
    }
  }
  stop.store(true);
  for (std::thread& t : askers) t.join();
  EXPECT_GT(cycle, 0);
  EXPECT_EQ(lost.load(), 0u) << nodes_.node(1).process.output();
  EXPECT_GT(answered.load(), 0u);
  EXPECT_TRUE(nodes_.node(1).process.IsRunning()) << nodes_.node(1).process.output();
  EXPECT_EQ(Line(std::string("control ") + kDevice + " -GetType:\"\"", "Type").GetResultValue(),
            "Duplane")
      << reply_;
}

}  // namespace
