// The listen and no-listen lists the console keeps on a node decide where its target engine
// admits iSCSI connections, also after the node starts again listening elsewhere: the real
// daemon on loopback, driven by the console's control-protocol client and libiscsi.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/storage_service/e2e/tests/daemon_process.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "platform/storage_service/node/naming.h"
#include "platform/storage_service/node/testing/loopback_node.h"

namespace storage_service::e2e {
namespace {

constexpr char kListenInitiator[] = "iqn.2026-12.local.lumivane:listen-lists";

class ListenListsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { CLVConnectTransformTo::LoadTable(); }
  void SetUp() override { LumivaneFacade::Initialise(Profile::kConsole); }
  void TearDown() override {
    LumivaneFacade::Shutdown();
    EXPECT_EQ(daemon_.Terminate(), 0) << daemon_.output();
  }

  // Starts the node on `address` (the data folder kept from a start before) and logs in to
  // its control port.
  void Start(const std::string& address) {
    std::vector<std::string> arguments = LoopbackArguments(folder_.path(), {"--demo-image", "8"});
    arguments[3] = address;  // --listen
    std::string error;
    iscsi_port_ = daemon_.StartReady(arguments, &error);
    ASSERT_NE(iscsi_port_, 0) << error;
    address_ = address;
    const std::string& output = daemon_.output();
    const size_t control = output.rfind("control=");
    ASSERT_NE(control, std::string::npos) << output;
    host_ = HostID(address, std::to_string(std::stoul(output.substr(control + 8))));
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::Login(host_, &response, "root",
                                    storage_service::testing::ReadControlPassword(folder_.path())),
              0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  }
  void Restart(const std::string& address) {
    LumivaneFacade::Shutdown();
    ASSERT_EQ(daemon_.Terminate(), 0) << daemon_.output();
    LumivaneFacade::Initialise(Profile::kConsole);
    Start(address);
  }

  std::string Entry() const { return address_ + ":" + std::to_string(iscsi_port_); }

  // The list as the console's facade sends it, without the pause the console leaves the server
  // after a no-listen list.
  void SetList(bool listen, const std::string& text) {
    CLVResponse response;
    const std::string name = listen ? "setListenPorts" : "setNoListenPorts";
    ASSERT_EQ(LumivaneFacade::SendCommand(host_, &response,
                                          "<cmd name=\"" + name + "\"><paramValue>" + text + "</paramValue></cmd>"),
              0);
    ASSERT_TRUE(response.IsOK()) << text << ": " << response.GetDescription();
  }

  bool LogsIn() {
    IscsiSession session;
    std::string error;
    return session.Connect(iscsi_port_, TargetNameFor("demo"), kListenInitiator, &error, nullptr, address_);
  }

  std::string ListenList() {
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::GetListenPorts(host_, &response), 0);
    return response.GetParam("Value");
  }
  std::string NoListenList() {
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::GetNoListenPorts(host_, &response), 0);
    return response.GetParam("Value");
  }

  TemporaryFolder folder_;
  DaemonProcess daemon_;
  uint16_t iscsi_port_ = 0;
  std::string address_;
  HostID host_;
};

// A listen list kept from a start on another address names nothing the node is bound to now:
// it gives way, and the node serves where it listens, rather than serving nowhere.
TEST_F(ListenListsTest, AKeptListenListTheNodeNoLongerListensOnGivesWay) {
  Start("127.0.0.1");
  SetList(true, Entry());
  ASSERT_TRUE(LogsIn());
  Restart("127.0.0.2");
  EXPECT_TRUE(LogsIn()) << daemon_.output();
  EXPECT_EQ(ListenList(), Entry()) << "the list read back is where the node serves";
  // Back where the list was set, it narrows again, and a no-listen list still takes out.
  Restart("127.0.0.1");
  EXPECT_TRUE(LogsIn());
  SetList(false, Entry());
  EXPECT_FALSE(LogsIn());
  Restart("127.0.0.2");
  EXPECT_TRUE(LogsIn()) << "the no-listen entry names an address the node is not bound to";
}

// The console sends back the no-listen list it read, with its change: the interfaces the node
// is not bound to, which the node lists there itself, are taken back (and not kept: they are
// served nowhere already, and a later start on them serves them).
TEST_F(ListenListsTest, TheNoListenListTheNodeReportsIsTakenBackWithAChange) {
  Start("127.0.0.2");
  const std::string reported = NoListenList();
  ASSERT_NE(reported.find("127.0.0.1:" + std::to_string(iscsi_port_)), std::string::npos) << reported;
  SetList(false, reported + "," + Entry());
  EXPECT_FALSE(LogsIn());
  SetList(false, reported);
  EXPECT_TRUE(LogsIn());
  SetList(false, reported + "," + Entry());
  Restart("127.0.0.1");
  EXPECT_TRUE(LogsIn()) << "127.0.0.1 was named while the node was not bound to it";
}

}  // namespace
}  // namespace storage_service::e2e
