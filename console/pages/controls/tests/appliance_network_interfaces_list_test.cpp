// The appliance's network interfaces list in a real window, filled from the interfaces the
// scripted control-protocol peer reports as an appliance (the storage service has none).
#include <gtest/gtest.h>

#include <string>

#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/vsa_server.h"
#include "console/pages/controls/appliance_network_interfaces_list_ctrl.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/services/localization/localization_manager.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;

constexpr char kApplianceGreeting[] = "200 Lumivane Storage Service v8.0.0.1 (Build 1, [LumivaneVSA], Linux)";
constexpr char kInterfaces[] =
    "<response>"
    "<interface><device>eth0</device><ipaddr>10.5.0.2</ipaddr><netmask>255.255.255.0</netmask>"
    "<network>10.5.0.0</network><bootproto>DHCP</bootproto><hwaddr>52:54:00:12:34:56</hwaddr></interface>"
    "<interface><device>eth1</device><ipaddr>192.168.7.9</ipaddr><netmask>255.255.0.0</netmask>"
    "<network>192.168.0.0</network><bootproto>static</bootproto><hwaddr>52:54:00:ab:cd:ef</hwaddr></interface>"
    "</response>";

class ServerOptionsApplianceListTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CLVConnectTransformTo::LoadTable();
    ASSERT_TRUE(GetLocalizationManager().SetLanguage("en-us"));
    if (GetLumivaneProductsRegistry().GetProductsCount() == 0) {
      ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
    }
  }
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    test_support::ControlPeerOptions options;
    options.greeting = kApplianceGreeting;
    peer_ = std::make_unique<ScriptedControlPeer>(std::move(options));
    std::string error;
    ASSERT_TRUE(peer_->Start(&error)) << error;
    host_ = HostID(peer_->address(), std::to_string(peer_->control_port()));
    CLVResponse reply;
    std::string greeting;
    ASSERT_EQ(LumivaneFacade::Login(host_, &reply, "root", peer_->password(), 0, &greeting), 0);
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
    connection_ = GetConnectionsStorage().FindConnection(host_);
    connection_->SetIdentificationText(greeting);
    ASSERT_NE(connection_->GetVSAServer().Get(), nullptr) << greeting;
    ASSERT_EQ(LumivaneFacade::ConnectServiceChannel(host_, &reply, peer_->service_port()), 0);
    ASSERT_EQ(LumivaneFacade::LoginServiceChannel(host_, &reply, "root", peer_->password(), "", "", false, false), 0);
    ControlReply interfaces;
    interfaces.xmlBody = kInterfaces;
    peer_->Reply(ScriptedControlPeer::Match::kExact, "vsa -cmd:interfaces", interfaces);
  }
  void TearDown() override {
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
  }
  void ReadInterfaces() {
    CLVResponse reply;
    ASSERT_EQ(LumivaneFacade::GetVSAInterfacesList(host_, &reply), 0);
    connection_->GetVSAServer()->LoadNetworkInterfaces(reply.GetXmlText());
  }
  std::string Row(const TESSELetworkInterfacesListCtrl& list, int row) const {
    std::string text;
    for (int column = 0; column < list.GetColumnCount(); ++column) text.append(list.GetItemText(row, column)).append("|");
    return text;
  }

  std::unique_ptr<ScriptedControlPeer> peer_;
  HostID host_;
  SharedPtr<Connection> connection_;
};

TEST_F(ServerOptionsApplianceListTest, RowsComeFromTheAppliancesInterfacesAndTheLanguageFillsTheDhcpColumn) {
  ASSERT_NO_FATAL_FAILURE(ReadInterfaces());
  controls_testing::HostWindow window{700, 160};
  TESSELetworkInterfacesListCtrl list;
  ASSERT_TRUE(list.Create(&window, ui::Point{0, 0}));
  list.Move(ui::Rect::FromSize(0, 0, 700, 160));
  EXPECT_EQ(list.GetColumnText(4), "Static") << "before the translation";
  const SharedPtr<SnapinItem> item = GetSnapinsStorage().CreateHostItem(connection_, SnapinItem::kServerGroup);
  list.Fill(item);
  ASSERT_EQ(list.GetItemCount(), 2);
  EXPECT_EQ(Row(list, 0), "eth0|10.5.0.2|255.255.255.0|10.5.0.0||52:54:00:12:34:56|") << "no yes text yet";

  list.Localize();
  EXPECT_EQ(list.GetColumnText(4), "DHCP");
  EXPECT_EQ(list.GetColumnText(2), "Network Mask");
  EXPECT_EQ(Row(list, 0), "eth0|10.5.0.2|255.255.255.0|10.5.0.0|Yes|52:54:00:12:34:56|");
  EXPECT_EQ(Row(list, 1), "eth1|192.168.7.9|255.255.0.0|192.168.0.0|No|52:54:00:ab:cd:ef|");
  EXPECT_TRUE(ui::testing::SaveScreenshot(window, controls_testing::ScreenshotPath("appliance_interfaces_list")));

  // A server that is no appliance lists nothing.
  const HostID plain("", "127.0.0.13", "3261");
  ASSERT_TRUE(GetConnectionsStorage().AddConnection(plain, {}, "root", {}, false));
  list.Fill(GetSnapinsStorage().CreateHostItem(GetConnectionsStorage().FindConnection(plain), SnapinItem::kServerGroup));
  EXPECT_EQ(list.GetItemCount(), 0);
  GetConnectionsStorage().RemoveConnection(plain);
}

}  // namespace
