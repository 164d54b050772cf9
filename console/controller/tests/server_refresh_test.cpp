// The controller's refresh operations against the storage service's own command handlers on
// loopback (served by the scripted control-protocol peer, which records every line and closes
// a connection at the exact step a test names).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/service_behind_peer.h"
#include "console/controller/tests/view_recorder.h"
#include "console/model/advanced_server_options.h"
#include "console/model/chap_authentication_descriptor.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/lumivane_product_info.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/reply_records.h"
#include "console/model/server_control_interface.h"
#include "console/model/server_network_interfaces.h"
#include "console/model/vsa_server.h"
#include "console/plugins/loader/process_manager.h"
#include "control_client/logs/logs_info.h"
#include "console/services/localization/localization_manager.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/storage_service/config/service_config.h"
#include "platform/storage_service/control/commands/control_store.h"
#include "platform/storage_service/control/commands/service_commands.h"
#include "platform/storage_service/control/control_reply.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/test_application.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;
using Match = ScriptedControlPeer::Match;

// Calls one Refresh operation at a time and checks three things: the commands the peer recorded,
// the values that reached the connection's model, and how often a loss was reported. SetUp logs in
// through service_, which fills host_ and connection_, and puts the recording views in place.
// Tests override single replies or close the connection at a chosen command to reach the failure
// paths. Lost() reads the loss count from the views, so the controller must have them as its main
// frame.
class ServerRefreshTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  void SetUp() override {
    ASSERT_TRUE(service_.LogIn(host_, connection_));
    controller_.SetMainFrame(&views_);
  }
  void TearDown() override {
    // views_ is destroyed before controller_, being declared after it, so it is detached first.
    controller_.SetMainFrame(nullptr);
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
  }

  ScriptedControlPeer& peer() { return *service_.peer; }

  ServiceBehindPeer service_;
  HostID host_;
  SharedPtr<Connection> connection_;
  ConsoleFrontController controller_;
  // Closes the lost-connection errors a loss shows (its close box: no reconnect).
  ui::testing::ModalScript script_;
  ViewRecorder views_;
  // A loss of the main connection updates the server's row once.
  std::size_t Lost() const {
    // The recorded call carries the server's text, so updates of another server's row are not
    // counted.
    return views_.Count(std::string("UpdateHostItem ").append(host_.GetValueText()));
  }
};

TEST_F(ServerRefreshTest, AdvancedOptionsAreReadInTwentyFiveCommandsEndingWithThePoolPath) {
  CLVResponse response;
  // The level is set on the service beforehand, so the 3 found later must have been read from it.
  ASSERT_EQ(LumivaneFacade::SetSrvOptionsParam(host_, &response, "LogLevel", "3", 0), 0);
  ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  // Earlier "get " lines, such as any sent while logging in, are kept out by counting the
  // difference.
  const std::size_t before = peer().CountLines("get ");
  ASSERT_TRUE(controller_.RefreshAdvancedOptions(host_));
  EXPECT_EQ(peer().CountLines("get ") - before, 25u);
  EXPECT_EQ(peer().Lines().back(), "get DefaultStoragePoolPath");
  EXPECT_EQ(connection_->GetAdvancedServerOptions()->GetLogLevel(), 3u) << "LogLevel is option 27";
  EXPECT_EQ(Lost(), 0u);
}

TEST_F(ServerRefreshTest, AConnectionDroppedAtTheTenthOptionIsLostOnceAndKeepsTheOptions) {
  // The 9 marks the old options. If a broken read stored part of its result, this value could be
  // lost.
  connection_->GetAdvancedServerOptions()->SetLogLevel(9);
  // Nine options are answered and the tenth breaks, so the refresh already holds some replies when
  // it has to give up.
  peer().CloseAt(Match::kPrefix, "get ", 10);
  EXPECT_FALSE(controller_.RefreshAdvancedOptions(host_));
  EXPECT_EQ(Lost(), 1u);
  EXPECT_EQ(peer().Lines().back(), "get iScsiInitialR2T") << "nothing is sent after the break";
  EXPECT_EQ(connection_->GetAdvancedServerOptions()->GetLogLevel(), 9u);
}

TEST_F(ServerRefreshTest, APendingRescanIsSentOnceWithTheNextDeviceList) {
  // Two refreshes follow one request: the first device list carries the rescan and the second does
  // not, hence one rescan line among two device lines.
  controller_.SetPendingDeviceRescan();
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  EXPECT_EQ(peer().CountLines("list -what:\"devices\" -rescan:"), 1u);
  // This prefix also matches the line with the rescan, so the total covers both forms.
  EXPECT_EQ(peer().CountLines("list -what:\"devices\""), 2u);
  // A refused target list asks for no devices.
  peer().Reply(Match::kExact, "list -what:\"targets\"", ControlReply::Failure(201, "Failed"));
  // A refusal still counts as true, because the server answered; the device count staying at 2
  // shows that the operation stopped after the target list.
  EXPECT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  EXPECT_EQ(peer().CountLines("list -what:\"devices\""), 2u);
  EXPECT_EQ(Lost(), 0u);
}

// A rescan asked for (from another thread) while a device list is on its way is not taken by
// that list, which was asked without it: it goes with the next one.
TEST_F(ServerRefreshTest, ARescanAskedWhileADeviceListIsOnItsWayGoesWithTheNext) {
  // Atomic because the responder runs on the peer's side while the test thread reads the count.
  std::atomic<int> lists{0};
  peer().Respond(Match::kPrefix, "list -what:\"devices\"", [&](const std::string&) {
    // By the time the responder runs, the command has been sent and its reply is outstanding. Only
    // the first list sets the request, so the second one must carry it.
    if (lists++ == 0) controller_.SetPendingDeviceRescan();
    return ControlReply::Ok();
  });
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  // The first list went out without a rescan; the request must still be pending after its reply,
  // or the next count would be 0.
  EXPECT_EQ(peer().CountLines("list -what:\"devices\" -rescan:"), 0u);
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  EXPECT_EQ(peer().CountLines("list -what:\"devices\" -rescan:"), 1u);
  EXPECT_EQ(lists.load(), 2);
}

TEST_F(ServerRefreshTest, ControlAuthenticationKeepsEachReplyAtItsPlace) {
  ASSERT_TRUE(controller_.RefreshControlAuthentication(host_));
  const SharedPtr<ServerControlInterface> control = connection_->GetControlInterface();
  EXPECT_EQ(control->GetLogin(), "root");
  EXPECT_EQ(control->GetPassword(), peer().password());

  // A refused login reply leaves its place empty: the password never lands in the login.
  peer().Reply(Match::kExact, "srvctrl -get:Login", ControlReply::Failure(201, "Failed"));
  peer().Reply(Match::kExact, "srvctrl -get:CHAPServerName", ControlReply::Failure(201, "Failed"));
  // The first refresh filled this connection with good values. A new store entry starts without
  // them, so an empty login below comes from the refused reply. The facade stays logged in
  // throughout.
  ASSERT_TRUE(GetConnectionsStorage().RemoveConnection(host_));
  ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, {}, "root", {}, false));
  // The old pointer still refers to the removed connection, so the new one has to be fetched.
  connection_ = GetConnectionsStorage().FindConnection(host_);
  ASSERT_TRUE(controller_.RefreshControlAuthentication(host_));
  EXPECT_EQ(connection_->GetControlInterface()->GetLogin(), "");
  EXPECT_EQ(connection_->GetControlInterface()->GetCHAPDescriptor().GetLocalName(), "");
  // Seven queries in two refreshes make 14, so a refused reply does not cut the sequence short.
  EXPECT_EQ(peer().CountLines("srvctrl -get:"), 14u) << "all seven asked both times";

  // The break comes inside the sequence, at the next AuthMode query.
  peer().CloseAt(Match::kExact, "srvctrl -get:AuthMode", 1);
  EXPECT_FALSE(controller_.RefreshControlAuthentication(host_));
  EXPECT_EQ(Lost(), 1u);
}

TEST_F(ServerRefreshTest, PortsInterfacesAndServerListsComeFromTheService) {
  ASSERT_TRUE(controller_.RefreshPorts(host_));
  ASSERT_TRUE(controller_.RefreshDefaultListenPort(host_));
  ASSERT_TRUE(controller_.RefreshControlInterface(host_));
  ASSERT_TRUE(controller_.RefreshNumaInfo(host_));
  ASSERT_TRUE(controller_.RefreshExpFeatures(host_));
  ASSERT_TRUE(controller_.RefreshISNSServers(host_));
  ASSERT_TRUE(controller_.RefreshACL(host_));
  ASSERT_TRUE(controller_.RefreshLogFiles(host_));
  // Read after all the refreshes, since ports, listening addresses and the default port come
  // together in this one model.
  const SharedPtr<LumivaneServerNetworkInterfaces> interfaces = connection_->GetNetworkInterfaces();
  EXPECT_EQ(interfaces->GetListenPortsText(), "127.0.0.1:3260");
  EXPECT_EQ(interfaces->GetNoListenPortsText(), "10.1.1.1:3260");
  EXPECT_EQ(interfaces->GetDefaultListenPort().GetPort(), 3260);
  EXPECT_EQ(connection_->GetControlInterface()->GetAddress().GetValueText(), "127.0.0.1");
  EXPECT_EQ(connection_->GetControlInterface()->GetPort().GetPort(), 3261);
  EXPECT_FALSE(connection_->GetNumaNodes()->empty());
  // An empty list is a valid result: the refresh returned true and the list object exists, with
  // nothing in it.
  EXPECT_TRUE(connection_->GetExpFeatures()->empty());
  EXPECT_TRUE(connection_->GetISNSServers()->empty());
  EXPECT_FALSE(connection_->GetACLRules()->GetRulesReply().empty());
  EXPECT_EQ(Lost(), 0u);
}

TEST_F(ServerRefreshTest, OperationsThatNeedWhatTheServerLacksSendNothing) {
  // Taken after the login, so that an unchanged count proves no command was sent by the calls
  // below.
  const std::size_t before = peer().Lines().size();
  // The return values differ: missing events or an unknown server give false, while an appliance
  // operation on a server without an appliance has nothing to do and gives true.
  EXPECT_FALSE(controller_.RefreshEventRules(host_)) << "the events were never loaded";
  EXPECT_TRUE(controller_.RefreshApplianceLogs(host_)) << "no appliance";
  EXPECT_TRUE(controller_.RefreshApplianceDisks(host_));
  const HostID unknown("127.0.0.1", "9");
  EXPECT_FALSE(controller_.RefreshPorts(unknown));
  EXPECT_FALSE(controller_.RefreshACL(unknown));
  EXPECT_EQ(peer().Lines().size(), before);
  // A false result by itself is not a loss; no row was updated for these.
  EXPECT_EQ(Lost(), 0u);
}

// Puts a ready XML text in the reply's body, for appliance answers that are whole documents and
// not lists of fields.
ControlReply Document(std::string body) {
  ControlReply reply;
  reply.xmlBody = std::move(body);
  return reply;
}

// The appliance's lists come from the scripted peer (the service has no appliance): each is
// kept in the appliance model and handed to the process manager; a break at one step is lost.
TEST_F(ServerRefreshTest, ApplianceListsAreReadFromThePeerAndABreakIsLostOnce) {
  // The identification is taken from the registry, not written out here, so the text set below
  // names a product the console knows.
  const SharedPtr<LumivaneProductInfo> appliance =
      GetLumivaneProductsRegistry().FindProductByName("zoz");
  ASSERT_TRUE(appliance.Get() != nullptr);
  connection_->SetIdentificationText(std::string(" Lumivane Storage Service v8.0.0.1 (Build 1, ")
                                         .append(appliance->GetIdentificationString())
                                         .append(", Linux)"));
  // Setting an identification that names the appliance is what gives the connection its appliance
  // model; the refreshes below fill it.
  ASSERT_TRUE(connection_->GetVSAServer().Get() != nullptr);
  CLVResponse channel;
  // The service channel is opened and logged in apart from the main connection. The call's result
  // and the reply's status are checked separately.
  ASSERT_EQ(LumivaneFacade::ConnectServiceChannel(host_, &channel, peer().service_port()), 0);
  ASSERT_EQ(LumivaneFacade::LoginServiceChannel(host_, &channel, "root", peer().password(), "",
                                                "", false, false),
            0);
  ASSERT_TRUE(channel.IsOK()) << channel.GetDescription();
  peer().Reply(Match::kExact, "vsa -cmd:interfaces",
               Document("<response><interface><ipaddr>10.5.0.2</ipaddr></interface></response>"));
  peer().Reply(Match::kExact, "vsa -cmd:disks",
               Document("<response><disk><businfo>scsi@0</businfo><logicalname>sdb</logicalname>"
                        "<size>1048576</size></disk></response>"));
  peer().Reply(Match::kExact, "vsa -cmd:loglist",
               Document("<response><log><index>1</index><LogFilename>vsa.log</LogFilename>"
                        "<LogSize>10</LogSize><LogFiletime>5</LogFiletime></log></response>"));
  ASSERT_TRUE(controller_.RefreshApplianceInterfaces(host_));
  ASSERT_TRUE(controller_.RefreshApplianceDisks(host_));
  // The logs are refreshed last on purpose: the process manager keeps one last response, and the
  // check for "vsa.log" below needs it to be this one.
  ASSERT_TRUE(controller_.RefreshApplianceLogs(host_));
  // Refers into the model owned by the connection, so the same object can be examined again after
  // the break.
  VSAServer& model = *connection_->GetVSAServer();

  EXPECT_EQ(model.GetInterfaces().size(), 1u);
  ASSERT_EQ(model.GetDisks().size(), 1u);
  EXPECT_EQ(model.GetDisks()[0]->GetLogicalName(), "sdb");
  ASSERT_EQ(model.GetLogs().Entries().size(), 1u);
  ASSERT_TRUE(GetProcessManager().GetLastResponse().Get() != nullptr);
  EXPECT_NE(GetProcessManager().GetLastResponse()->GetXmlText().find("vsa.log"), std::string::npos)
      << "the last reply is kept whole";

  // The match is exact, so "vsa -cmd:disks" keeps its scripted reply and the break hits the
  // disksinfo command alone.
  peer().CloseAt(Match::kExact, "vsa -cmd:disksinfo", 1);
  EXPECT_FALSE(controller_.RefreshApplianceDisksInfo(host_));
  // This command has a good reply scripted, yet it fails because the connection is already gone,
  // and it does not report the loss a second time.
  EXPECT_FALSE(controller_.RefreshApplianceDisks(host_));
  EXPECT_EQ(Lost(), 1u);
  EXPECT_EQ(model.GetDisks().size(), 1u) << "kept as it was";
}

// A reply that carries the control password is kept as its status only.
TEST_F(ServerRefreshTest, TheKeptLastReplyNeverHoldsASecret) {
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::GetSrvCtrlPassword(host_, &response), 0);
  // Shows first that the original reply does contain the password; otherwise the checks on the
  // kept copy would pass without proving anything.
  ASSERT_NE(response.GetXmlText().find(peer().password()), std::string::npos);
  GetProcessManager().SetLastResponse(&response);
  const SharedPtr<CLVResponse> kept = GetProcessManager().GetLastResponse();
  ASSERT_TRUE(kept.Get() != nullptr);
  // The status must survive the removal of the body, so that the last reply can still be read as a
  // success.
  EXPECT_TRUE(kept->IsOK());
  EXPECT_EQ(kept->GetXmlText().find(peer().password()), std::string::npos);
  // The parsed text and the raw body are checked separately, as the password could remain in
  // either.
  EXPECT_EQ(kept->GetRawBody().find(peer().password()), std::string::npos);
}

// The first failing operation reports the loss; the next finds it handled and shows nothing.
TEST_F(ServerRefreshTest, AStoppedServiceIsLostOnceAndShownOnce) {
  // The whole peer stops here, not one connection at a chosen command, so the first refresh meets
  // the break with its first request.
  peer().Stop();
  EXPECT_FALSE(controller_.RefreshPermissions(host_));
  EXPECT_EQ(Lost(), 1u);
  // Still false, but the row count and the number of dialogs stay at one.
  EXPECT_FALSE(controller_.RefreshPorts(host_));
  EXPECT_EQ(Lost(), 1u);
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content,
            std::string("Connection to ").append(host_.GetValueText()).append(" has been lost"));
  EXPECT_EQ(connection_->GetState(), 1) << "not connected";
}

}  // namespace
