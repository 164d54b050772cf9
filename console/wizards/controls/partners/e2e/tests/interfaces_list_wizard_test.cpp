// The interfaces list on a described wizard page in a real sheet under the offscreen platform:
// its rows from storage nodes 1 and 2 on loopback (the wizard's server and a further host of
// its description) and from a partner of the device reached by one-time credentials that the
// scripted peer hands out, the boxes its node types allow, the clicks on them, and the channel
// parameters its value writes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/wizards/controls/partners/e2e/tests/partner_hosts_support.h"
#include "console/wizards/controls/partners/interfaces_list_report.h"
#include "console/wizards/controls/partners/tests/report_box_click.h"
#include "console/wizards/controls/partners/wizard_control_interface_list.h"
#include "platform/ui/report/report_rows.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using namespace partner_hosts_testing;
using Record = CInterfacesListReportRecord;
using Match = test_support::ScriptedControlPeer::Match;

// These item numbers serve twice: as the group of boxes in a record and as the column in the
// report. A change to the order of the columns has to keep both in step.
constexpr int kSync = Record::kFirstGroupItem;
constexpr int kHeartbeat = Record::kSecondGroupItem;
constexpr int kAsync = Record::kThirdGroupItem;
// Used both as the device's DeviceId and in the control lines the peer answers; if the two
// differed, no scripted reply would match.
constexpr char kDevice[] = "HAImage1";

// The page: the interfaces of node 0 (a further host named by parameters) and of the existing
// nodes, the channel lists for the wizard's server ("none") and for node 0.
std::string InterfacesPage(const std::string& more = "") {
  // Each valueFrom names a wizard parameter. PrepareChannels fills the New ones and leaves NoHost
  // and NoPort unset, so the second described host adds no row. The failover strategy is a
  // reference too, which lets a test change it by setting Failover while the sheet is open.
  return std::string(R"(<page name="channels"><controls>
  <interfacesList id="channels" paramName="ChannelsChecked" throughXMLDeviceInfo="true"
                  keepSyncNetworksInParam="SyncNetworks" keepHBNetworksInParam="HBNetworks">
    <caption localizable="false">Channels between the nodes:</caption>
    <position height="200"/>
    <hosts><host><hostName valueFrom="NewHost"/><port valueFrom="NewPort"/>
        <authenticationType valueFrom="NewAuth"/><userName valueFrom="NewUser"/><password valueFrom="NewPassword"/></host>
      <host><hostName valueFrom="NoHost"/><port valueFrom="NoPort"/></host></hosts>
    <listColumnItems><itemColumn>IDS_DLG_EDIT_NETWORK_INTERFACE_COLUMN_IP_ADDRESS</itemColumn>
      <itemColumn>IDS_HOST_CFG_PAGE_VSA_NETWORK_INTERFACES_LIST_COLUMN_NETWORK</itemColumn>
      <itemColumn>IDS_HA_INTERFACE_TYPE_SYNCH</itemColumn><itemColumn>IDS_HA_INTERFACE_TYPE_HEARTBEAT</itemColumn>
      <itemColumn>IDS_HA_DEVICE_NODE_TYPE_ASYNCHRONOUS</itemColumn></listColumnItems>
    <ReturnValues>
      <ReturnValue hostName="none" returnedValue="ServerPartners" sessionCount="ServerSessions" myInterfacesForPartner="ServerOwn"/>
      <ReturnValue hostName="NewHost" returnedValue="NewPartners" sessionCount="NewSessions" myInterfacesForPartner="NewOwn"/>
    </ReturnValues>
    <failoverStrategy>[$Failover$]</failoverStrategy>)")
      .append(more)
      .append("</interfacesList></controls></page>");
}

// Sets up a page whose rows come from the wizard's server, the existing nodes and node 0. A test
// calls LogIn where the server must be asked, then PrepareChannels, and only then runs the sheet;
// inside it, clicks go in through Click, and Value makes the list write its channel parameters for
// Parameter to read.
class InterfacesListsFromNodes : public PartnerHostsFixture {
 protected:
  // The page working with `server`, whose first existing node it is, and node 1 as node 0 (a
  // further host with the default login); `nodes` and `types` are the existing nodes.
  void PrepareChannels(const std::string& server, const std::string& nodes, const std::string& types,
                       const std::string& ids) {
    PreparePage(InterfacesPage());
    Context().SetParameterValue("hostName", server);
    Context().SetParameterValue("partnerHostName", StorageNodes::AddressOf(1));
    Context().SetParameterValue("deviceMode", "1");
    // These are lists separated by semicolons and matched by position: the first type and the
    // first id belong to the first node.
    Context().SetParameterValue("_nodes", nodes);
    Context().SetParameterValue("_nodesType", types);
    Context().SetParameterValue("_nodesId", ids);
    std::string priorities;
    // Keeps the separators of the ids and puts zeros between them, so the priorities always have
    // as many entries as the ids: "1;2" gives "0;0".
    for (char c : ids) priorities += c == ';' ? ";" : "0";
    Context().SetParameterValue("_nodesPriority", priorities);
    // The parameters that the page's first described host refers to. They carry a complete login
    // for node 1, so that node needs no LogIn beforehand.
    Context().SetParameterValue("NewHost", StorageNodes::AddressOf(1));
    Context().SetParameterValue("NewPort", std::to_string(kControlPort));
    Context().SetParameterValue("NewAuth", "1");
    Context().SetParameterValue("NewUser", "root");
    Context().SetParameterValue("NewPassword", kPassword);
    Context().SetParameterValue("Failover", "0");
    ASSERT_TRUE(
        GetConnectionsStorage().AddConnection(HostID(server, std::to_string(kControlPort)), {}, "root", {}, false));
  }
  void TearDown() override {
    // The connections storage is reached through a global accessor and outlives the test, so what
    // PrepareChannels added must go. All three nodes are removed, whichever of them the test used
    // as its server.
    for (size_t n = 1; n <= 3; ++n) GetConnectionsStorage().RemoveConnection(NodeHost(n));
    PartnerHostsFixture::TearDown();
  }
  void LogIn(size_t node) {
    CLVResponse reply;
    // A failed ASSERT only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop the test too. The return code and the reply are checked separately: the call can go
    // through and still be refused.
    ASSERT_EQ(LumivaneFacade::Login(NodeHost(node), &reply, "root", kPassword), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
  }
  // Page 0 is the only page described, and "channels" is the id given to the list in
  // InterfacesPage.
  WizardControlInterfaceList& Channels() { return sheet->ControlOf<WizardControlInterfaceList>(0, "channels"); }
  CInterfacesListReportControl& Report() { return *Channels().GetReport(); }
  // The row of the interface `address`.
  Record& RowOf(const std::string& address) {
    for (const auto& record : Report().records().all()) {
      auto* row = static_cast<Record*>(record.get());
      if (row->GetText(Record::kAddressItem) == address) return *row;
    }
    ADD_FAILURE() << "no row of " << address;
    return *static_cast<Record*>(Report().records().all().front().get());
  }
  void Click(const std::string& address, int item) {
    // The record is looked up again for each click and turned into its current row, so no row
    // number has to be known or kept.
    ClickReportBox(Report(), Report().FindRow(&RowOf(address)), item);
  }
  bool Checked(const std::string& address, int item) { return RowOf(address).Group(item).IsChecked(0); }
  // Asking for the value is what writes the channel parameters. Call this after a click and before
  // Parameter, or the parameters still show the earlier choice.
  std::string Value() { return Channels().GetValueObject()->GetValueText(); }
  std::string Parameter(const std::string& name) { return Context().GetParameterValue(name); }
};

TEST_F(InterfacesListsFromNodes, TwoNodesOnOneNetworkGiveTheirChannelListsAndSucceedWithACommonNetwork) {
  // Node 2 is the wizard's server here and has to be logged in to before the sheet opens.
  ASSERT_NO_FATAL_FAILURE(LogIn(2));
  PrepareChannels(StorageNodes::AddressOf(2), StorageNodes::AddressOf(2), "1", "1");
  sheet->Run([&] {
    // One address from each node; the described host without a name adds nothing.
    ASSERT_EQ(Report().records().GetCount(), 2u);
    const std::string node1 = StorageNodes::AddressOf(1), node2 = StorageNodes::AddressOf(2);
    EXPECT_EQ(RowOf(node1).GetText(Record::kNetworkItem), "127.0.0.0");
    EXPECT_EQ(RowOf(node2).GetTypeCode(), '1');
    EXPECT_FALSE(RowOf(node1).IsGreyed()) << "node 2 shares its network";
    // Nodes are named by their id: p0 is the further host, node 1, and p1 is node 2, which was
    // given the id 1. The second parameter names the wizard's server alone.
    EXPECT_EQ(Parameter("_g_replicationNodeType"), "#p0=1;#p1=1");
    EXPECT_EQ(Parameter("_g_currNodeType"), "#p1=1");
    EXPECT_FALSE(Report().GetColumn(kAsync)->visible) << "no asynchronous node: no asynchronous column";
    EXPECT_TRUE(Report().GetColumn(kHeartbeat)->visible);
    EXPECT_EQ(Report().GetColumn(1)->caption, "IP Address") << "the captions in the console's language";

    Click(node1, kSync);
    EXPECT_TRUE(Checked(node1, kSync));
    EXPECT_TRUE(Checked(node2, kSync)) << "carried to the other host of the network";
    Click(node1, kHeartbeat);
    EXPECT_TRUE(Checked(node1, kHeartbeat));
    EXPECT_TRUE(Checked(node2, kHeartbeat));
    EXPECT_TRUE(Checked(node1, kSync)) << "the one network carries both channels";
    EXPECT_TRUE(Checked(node2, kSync));
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet->wizard, ui::testing::ScreenshotPath("dialogs", "interfaces_list")));
    EXPECT_EQ(Value(), "success") << "both channels over the common network";
    EXPECT_EQ(Parameter("SyncNetworks"), "127.0.0.0");
    EXPECT_EQ(Parameter("HBNetworks"), "127.0.0.0");
    // The four lists mirror each other: the partners of the server are node 0's own interfaces and
    // the other way round. Each entry holds the address, the kind of channel, the port and a last
    // number; entries are joined by commas, synchronisation before heartbeat.
    EXPECT_EQ(Parameter("ServerPartners"), "#p1=" + node1 + ":sync:3260:1," + node1 + ":heartbeat:3260:1");
    EXPECT_EQ(Parameter("ServerOwn"), "#p1=" + node2 + ":sync:3260:1," + node2 + ":heartbeat:3260:1");
    EXPECT_EQ(Parameter("NewPartners"), "#p1=" + node2 + ":sync:3260:1," + node2 + ":heartbeat:3260:1");
    EXPECT_EQ(Parameter("NewOwn"), "#p1=" + node1 + ":sync:3260:1," + node1 + ":heartbeat:3260:1");
    // A second click clears the box, and the clearing is carried to node 2 just as the checking
    // was.
    Click(node1, kHeartbeat);
    EXPECT_TRUE(Checked(node1, kSync)) << "clearing heartbeat keeps synchronisation";
    EXPECT_FALSE(Checked(node2, kHeartbeat));

    // An empty value means that the choice is not sufficient, not that nothing was written: the
    // synchronisation lists below are still filled, and just the heartbeat entries are gone.
    EXPECT_EQ(Value(), "") << "no heartbeat network is common while heartbeat is asked for";
    EXPECT_EQ(Parameter("SyncNetworks"), "127.0.0.0");
    EXPECT_EQ(Parameter("HBNetworks"), "");
    EXPECT_EQ(Parameter("ServerPartners"), "#p1=" + node1 + ":sync:3260:1");
    EXPECT_EQ(Parameter("ServerOwn"), "#p1=" + node2 + ":sync:3260:1");
    EXPECT_EQ(Parameter("NewPartners"), "#p1=" + node2 + ":sync:3260:1");
    EXPECT_EQ(Parameter("NewOwn"), "#p1=" + node1 + ":sync:3260:1");
    EXPECT_EQ(Parameter("ServerSessions"), "1") << "a speed the server does not report";
    // The saved state has one part for each row, joined by "$": the address, the network, then one
    // flag for each kind of channel. Here "1,0,0" is the synchronisation box checked and the other
    // two clear.
    EXPECT_EQ(Parameter("_g_controlInterfaceListState"), node1 + ",127.0.0.0,1,0,0$" + node2 + ",127.0.0.0,1,0,0");

    // No box changes here. The same choice that just gave an empty value becomes sufficient
    // because the strategy is read again when the value is asked for.
    Context().SetParameterValue("Failover", "1");
    EXPECT_EQ(Value(), "success") << "one common synchronisation network is enough without heartbeat";
    // The columns are checked after this call, which makes the list read its parameters again.
    Channels().EvaluateValue(&Context());
    EXPECT_FALSE(Report().GetColumn(kHeartbeat)->visible) << "failover 1 hides the heartbeat column";

    // Clears the last checked boxes. The saved state then becomes an empty text and not a row of
    // zeros for each address.
    Click(node1, kSync);
    EXPECT_FALSE(Checked(node2, kSync));
    EXPECT_EQ(Value(), "") << "nothing chosen";
    EXPECT_EQ(Parameter("_g_controlInterfaceListState"), "") << "the cleared boxes are saved clear";
  });
}

TEST_F(InterfacesListsFromNodes, TheColumnsFollowTheNodeTypes) {
  PrepareChannels(StorageNodes::AddressOf(2), StorageNodes::AddressOf(2), "1", "1");
  // The mode gives node 0's type and the types those of the existing nodes. A "2" on either side
  // leaves only the asynchronous column, as the second and third cases show, while "1" with "1" or
  // "8" with "8" gives synchronisation and heartbeat.
  const struct {
    const char* mode;
    const char* types;
    const char* ids;
    bool sync, heartbeat, async;
  } cases[] = {
      {"1", "1", "1", true, true, false},
      {"2", "1", "1", false, false, true},
      {"1", "2", "1", false, false, true},
      {"8", "8", "1", true, true, false},
      // The lists differ in length: node 0 alone, no partner of either kind.
      {"1", "1", "1;2", false, false, false},
  };
  sheet->Run([&] {
    // All cases run on one open sheet, so each also checks that columns hidden by the case before
    // come back when they are needed.
    for (const auto& c : cases) {
      Context().SetParameterValue("deviceMode", c.mode);
      Context().SetParameterValue("_nodesType", c.types);
      Context().SetParameterValue("_nodesId", c.ids);
      Channels().EvaluateValue(&Context());
      // The report's columns: the host, then the five item columns, then the type.
      EXPECT_EQ(Report().GetColumn(kSync)->visible, c.sync) << c.mode << " " << c.types << " " << c.ids;
      EXPECT_EQ(Report().GetColumn(kHeartbeat)->visible, c.heartbeat) << c.mode << " " << c.types;
      EXPECT_EQ(Report().GetColumn(kAsync)->visible, c.async) << c.mode << " " << c.types;
    }
    // Looks at what the last case left behind, so that case must stay last: two ids against one
    // type drop the existing nodes, and node 0 alone remains.
    EXPECT_EQ(Channels().GetNodes().size(), 1u);
  });
}

// Replaces the wizard's server by a scripted peer, so that a test can decide what the server says
// about a device and its partner. Nodes 1 and 2 stay real. A test calls StartPeer, adds its
// replies, logs in to node 3, prepares the page and sets the device before running the sheet.
class InterfacesListsFromPartners : public InterfacesListsFromNodes {
 protected:
  // Stops at two, because the peer has to listen at node 3's address.
  size_t NodeCount() const override { return 2; }

  // The wizard's server: a scripted peer on node 3 that takes the wizard's login.
  void StartPeer() {
    test_support::ControlPeerOptions options = test_support::ControlPeerOptions::OnNode(3);
    // LogIn uses this password for every node, so the peer has to accept it as well.
    options.password = kPassword;
    peer_.emplace(options);
    std::string error;
    ASSERT_TRUE(peer_->Start(&error)) << error;
  }

  // The start of every control line the wizard sends about the device.
  const std::string control_ = std::string("control ") + kDevice + " -";
  // Empty until StartPeer builds it in place with its options; the tests dereference it only after
  // that call has succeeded.
  std::optional<test_support::ScriptedControlPeer> peer_;
};

TEST_F(InterfacesListsFromPartners, TheDevicesPartnerIsReachedByOneTimeCredentialsAndBrokenListsAreSkipped) {
  // The wizard's server is the peer on node 3: the device's nodes and the one-time login come
  // from it, the partner's interfaces from node 2 itself.
  ASSERT_NO_FATAL_FAILURE(StartPeer());
  test_support::ScriptedControlPeer& peer = *peer_;
  const std::string& control = control_;
  const std::string node1 = StorageNodes::AddressOf(1), node2 = StorageNodes::AddressOf(2),
                    node3 = StorageNodes::AddressOf(3);
  peer.Reply(Match::kPrefix, control + "GetOwnAndPartnersInterfaces",
             test_support::ScriptedControlPeer::ControlReply::Ok()
                 .Field("CurrentNodeTargetName", "iqn.t3")
                 .Field("CurrentNodeHostName", node3)
                 .Field("CurrentNodeNetInterfaces", node3 + ";;10.9.0.3")
                 .Field("CurrentNodeNetMasks", "255.0.0.0;255.0.0.0;255.255.0.0")
                 .Field("CurrentNodeNetSpeeds", "10000000000;0;100")
                 .Field("CurrentNodeNetPorts", "3260;3260;3270")
                 // A host the node list lacks: filed under "*", never shown.
                 .Field("PartnerNodeTargetName1", "iqn.x")
                 .Field("PartnerNodeHostName1", "hostx")
                 .Field("PartnerNodeNetInterfaces1", "10.1.1.1")
                 .Field("PartnerNodeNetMasks1", "255.0.0.0")
                 .Field("PartnerNodeNetSpeeds1", "1")
                 .Field("PartnerNodeNetPorts1", "3260")
                 // One mask short: nothing of node 2 from this reply.
                 .Field("PartnerNodeTargetName2", "iqn.t2")
                 .Field("PartnerNodeHostName2", node2)
                 .Field("PartnerNodeNetInterfaces2", node2 + ";10.2.0.2")
                 .Field("PartnerNodeNetMasks2", "255.0.0.0")
                 .Field("PartnerNodeNetSpeeds2", "1;1")
                 .Field("PartnerNodeNetPorts2", "3260;3260"));
  // Gives the target name of node 2. The console needs it for the next request, which asks for a
  // login by target and not by address.
  peer.Reply(Match::kPrefix, control + "GetDeviceInfoInXML",
             test_support::ScriptedControlPeer::ControlReply::Ok().Field(
                 "xml", "<response><device_info><partner_nodes><node><target_name>iqn.t2</target_name><host_name>" +
                            node2 + "</host_name></node></partner_nodes></device_info></response>"));
  // Node 2 is a real storage node that checks the login, so the one-time credentials must be ones
  // it accepts.
  peer.Reply(Match::kPrefix, control + "GetOneTimeAuthToPartner",
             test_support::ScriptedControlPeer::ControlReply::Ok().Field("login", "root").Field("password", kPassword));
  ASSERT_NO_FATAL_FAILURE(LogIn(3));
  // Node 3 comes first because the wizard's server has to be the first existing node. By position
  // it gets the id 1 and node 2 the id 2, which is why they appear as p1 and p2 below.
  PrepareChannels(node3, node3 + ";" + node2, "1;1", "1;2");
  SharedPtr<Device> device(new Device());
  device->SetParameter("DeviceId", kDevice);
  // Set before the sheet runs, since the rows are already expected when its lambda starts.
  Context().SetDevice(device, false);
  sheet->Run([&] {
    // Node 2's part of the reply was unusable, so it has to be asked itself, with one request for
    // credentials that names the target from the device's description.
    EXPECT_EQ(peer.CountLines(control + "GetOneTimeAuthToPartner:\"iqn.t2\""), 1u);
    EXPECT_EQ(peer.CountLines("list -what:\"interfaces\""), 0u)
        << "the server's own interfaces came with the device's nodes";
    // One row each for nodes 1 and 2 and two for node 3, its own address and 10.9.0.3. The unknown
    // host is kept in the interfaces under "*" but has no row.
    ASSERT_EQ(Report().records().GetCount(), 4u);
    EXPECT_EQ(Channels().GetInterfaces().count("*"), 1u);
    EXPECT_EQ(Channels().GetInterfaces().at(node3).size(), 2u) << "the empty address is skipped";
    EXPECT_TRUE(RowOf("10.9.0.3").IsGreyed()) << "no other host is in its network";
    EXPECT_FALSE(RowOf(node2).IsGreyed());
    EXPECT_EQ(RowOf(node2).GetText(Record::kHostItem), node2);
    Click(node1, kSync);
    EXPECT_TRUE(Checked(node2, kSync));
    EXPECT_TRUE(Checked(node3, kSync));
    // Only synchronisation was clicked, so the strategy without heartbeat is needed for the value
    // to succeed.
    Context().SetParameterValue("Failover", "1");
    EXPECT_EQ(Value(), "success");
    // The peer reported 10000000000 for this address. In the test with a server that reports no
    // speed the same parameter is "1".
    EXPECT_EQ(Parameter("ServerSessions"), "16") << "the server's interface is faster than 1 Gbit/s";
    // In the rows' order: node 2's rows come before node 3's.
    EXPECT_EQ(Parameter("NewPartners"), "#p2=" + node2 + ":sync:3260:1;#p1=" + node3 + ":sync:3260:1");
    std::string dump;
    Context().Dump(dump);
    EXPECT_EQ(dump.find(kPassword), std::string::npos);

    // Allowing every interface unlocks the isolated row, carries no click and checks no network.
    Context().SetParameterValue("allowAllInterfaces", "Yes");
    // The parameter alone is not relied on here: the event tells the list to apply it to the rows
    // it already shows.
    Channels().OnCustomEvent("DoUpdateAllowAll");
    EXPECT_FALSE(RowOf("10.9.0.3").IsGreyed());
    Click("10.9.0.3", kHeartbeat);
    EXPECT_TRUE(Checked("10.9.0.3", kHeartbeat));
    Click(node2, kHeartbeat);
    EXPECT_FALSE(Checked(node3, kHeartbeat)) << "not carried to the other hosts";
    // Back to the strategy that wants heartbeat. Nodes 1 and 3 have no heartbeat box checked, so
    // the network check would give an empty value; success shows that it is left out.
    Context().SetParameterValue("Failover", "0");
    EXPECT_EQ(Value(), "success") << "no network is checked";
    // Locking a row again changes only whether it can be clicked. Its boxes are kept, so a choice
    // made while all interfaces were allowed is still there.
    Context().SetParameterValue("allowAllInterfaces", "no");
    Channels().OnCustomEvent("DoUpdateAllowAll");
    EXPECT_TRUE(RowOf("10.9.0.3").IsGreyed()) << "locked again";
    EXPECT_TRUE(Checked("10.9.0.3", kHeartbeat)) << "its checked box stays checked";
  });
}

// Nodes on one machine all report its one host name: the wizard's server reports itself and
// its partner as "vm", and the list files each node's interfaces under the node of its target,
// shown by the address the wizard knows it at; the partner's interfaces came with the reply, so
// it is not asked again.
TEST_F(InterfacesListsFromPartners, NodesThatReportOneHostNameAreToldApartByTheirTargets) {
  ASSERT_NO_FATAL_FAILURE(StartPeer());
  test_support::ScriptedControlPeer& peer = *peer_;
  const std::string& control = control_;
  const std::string node1 = StorageNodes::AddressOf(1), node2 = StorageNodes::AddressOf(2),
                    node3 = StorageNodes::AddressOf(3);
  // Both nodes call themselves "vm", so the target is the only thing that tells them apart. The
  // partner's target is in capitals here and in small letters in the other places, so the
  // comparison must ignore case.
  peer.Reply(Match::kPrefix, control + "GetOwnAndPartnersInterfaces",
             test_support::ScriptedControlPeer::ControlReply::Ok()
                 .Field("CurrentNodeTargetName", "iqn.t3")
                 .Field("CurrentNodeHostName", "vm")
                 .Field("CurrentNodeNetInterfaces", node3 + ";10.9.0.3")
                 .Field("CurrentNodeNetMasks", "255.0.0.0;255.255.0.0")
                 .Field("CurrentNodeNetSpeeds", "1;1")
                 .Field("CurrentNodeNetPorts", "3260;3260")
                 .Field("PartnerNodeTargetName1", "IQN.T2")
                 .Field("PartnerNodeHostName1", "vm")
                 .Field("PartnerNodeNetInterfaces1", node2 + ";10.2.0.2")
                 .Field("PartnerNodeNetMasks1", "255.0.0.0;255.255.0.0")
                 .Field("PartnerNodeNetSpeeds1", "1;1")
                 .Field("PartnerNodeNetPorts1", "3260;3260"));
  // The device's description repeats "vm" as the partner's host name, so it offers no way round
  // the targets either.
  peer.Reply(Match::kPrefix, control + "GetDeviceInfoInXML",
             test_support::ScriptedControlPeer::ControlReply::Ok().Field(
                 "xml", "<response><device_info><partner_nodes><node><target_name>iqn.t2</target_name>"
                        "<host_name>vm</host_name></node></partner_nodes></device_info></response>"));
  ASSERT_NO_FATAL_FAILURE(LogIn(3));
  PrepareChannels(node3, node3 + ";" + node2, "1;1", "1;2");
  // Gives the target of each existing node by position: node 3 has iqn.t3 and node 2 iqn.t2. This
  // is the link from a target in the reply to the address the wizard uses.
  Context().SetParameterValue("_nodesTarget", "iqn.t3;iqn.t2");
  SharedPtr<Device> device(new Device());
  device->SetParameter("DeviceId", kDevice);
  Context().SetDevice(device, false);
  sheet->Run([&] {
    EXPECT_EQ(Channels().GetInterfaces().count("vm"), 0u) << "no node is filed under the machine's name";
    ASSERT_EQ(Channels().GetInterfaces().count(node2), 1u);
    ASSERT_EQ(Channels().GetInterfaces().count(node3), 1u);
    // Each node's second address is one that only the reply mentions, so finding it under the
    // right node proves that the reply was divided by target.
    EXPECT_EQ(Channels().GetInterfaces().at(node2).count("10.2.0.2"), 1u);
    EXPECT_EQ(Channels().GetInterfaces().at(node3).count("10.9.0.3"), 1u);
    EXPECT_EQ(RowOf("10.2.0.2").GetText(Record::kHostItem), node2);
    EXPECT_EQ(RowOf("10.9.0.3").GetText(Record::kHostItem), node3);
    EXPECT_EQ(RowOf(node1).GetText(Record::kHostItem), node1) << "node 0 as the wizard names it";
    // Unlike in the test before, the partner's lists are of equal length and can be used, so no
    // login to node 2 is needed.
    EXPECT_EQ(peer.CountLines(control + "GetOneTimeAuthToPartner"), 0u) << "the partner was known from the reply";
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet->wizard, ui::testing::ScreenshotPath("dialogs", "interfaces_list_one_machine")));
  });
}

}  // namespace
