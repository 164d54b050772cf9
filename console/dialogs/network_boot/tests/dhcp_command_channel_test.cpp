// The DHCP configuration against a whole storage node through the real command channel: each
// change the service accepts leaves both documents alike, a refused one leaves both as they were
// and shows the service's reason, a cancelled Create is taken back, the document outlives a
// restart of the service, and a server that is not reached gets nothing sent.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "console/dialogs/network_boot/address_text.h"
#include "console/dialogs/network_boot/dhcp_command.h"
#include "console/dialogs/network_boot/dhcp_configuration.h"
#include "console/dialogs/network_boot/tests/network_boot_node.h"
#include "control_client/facade/facade.h"
#include "platform/os/error.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using namespace boot_addresses;

// Base of the tests that change the document through the console. config_ is the console's copy,
// loaded once in SetUp. A test takes a command from it, fills in the command's element, sends it
// with Run, calls Reset, and then compares. The comparison is independent because ServiceDocument
// asks the service through the facade and does not go through config_.
class NetworkBootConfigChannel : public NetworkBootNodeTest {
 protected:
  void SetUp() override {
    NetworkBootNodeTest::SetUp();
    // The base SetUp has to run first, since it starts the node and creates the server_ item that
    // Load needs.
    ASSERT_EQ(config_.Load(server_), 0u) << config_.GetLastErrorText();
  }
  // Sends the command as the node dialog does on OK; ProcessResult's status.
  static os::ErrorCode Run(CDhcpCommand& command) {
    // Prepare is expected to succeed even for commands that are refused later, so a refusal shows
    // only in the status ProcessResult returns. EXPECT is used because an ASSERT cannot return
    // from a function that yields a value.
    EXPECT_EQ(command.Prepare(), 0u);
    command.Execute();
    return command.ProcessResult();
  }
  // Canonical sorts attributes but keeps children in document order, so a subnet, range or host at
  // a different position counts as a difference.
  void ExpectAlike(const char* step) {
    EXPECT_EQ(Canonical(config_.GetRoot()), ServiceDocument()) << step;
  }

  DhcpConfiguration config_;
};

TEST_F(NetworkBootConfigChannel, AcceptedChangesLeaveBothDocumentsAlike) {
  EXPECT_EQ(Canonical(config_.GetRoot()), "<configuration></configuration>");

  SharedPtr<CDhcpCommand> subnet = config_.CreateSubnetwork();
  ASSERT_NE(subnet.Get(), nullptr);
  // The only attribute proposed is the netmask: 4294967040 is 0xFFFFFF00, that is 255.255.255.0.
  // The gateway is left for the caller to fill in.
  EXPECT_EQ(Canonical(subnet->GetElement()), "<subnet netmask='4294967040'></subnet>");
  subnet->GetElement().SetAttribute("name", "lab");
  subnet->GetElement().SetAttribute("gateway", std::to_string(kLabGateway));
  EXPECT_EQ(Run(*subnet), 0u);
  // Reset after an accepted command must keep the new element. After a refused or unsent Create
  // the same call leaves it removed.
  subnet->Reset();
  ExpectAlike("CreateSubnetwork");

  SharedPtr<CDhcpCommand> range = config_.CreateIpRange(kLabGateway);
  ASSERT_NE(range.Get(), nullptr);
  // Both bounds start at the subnet's network address: 3232235777 & 4294967040 = 3232235776, or
  // 192.168.1.0. The default of 0 makes a missing attribute fail the check.
  EXPECT_EQ(range->GetElement().GetAttributeUInt("lower", 0), kLabNetwork);
  EXPECT_EQ(range->GetElement().GetAttributeUInt("upper", 0), kLabNetwork);
  // The parent subnet is named in the command's parameters, while the element holds only the
  // range's own attributes.
  EXPECT_EQ(range->GetParams().at("gateway"), std::to_string(kLabGateway));
  range->GetElement().SetAttribute("name", "clients");
  range->GetElement().SetAttribute("permission", "0");
  EXPECT_EQ(Run(*range), 0u);
  range->Reset();
  ExpectAlike("CreateIpRange");

  SharedPtr<CDhcpCommand> host = config_.CreateStaticHost(kLabGateway);
  ASSERT_NE(host.Get(), nullptr);
  EXPECT_EQ(Canonical(host->GetElement()), "<host hwaddr='00:00:00:00:00:00' ipaddr='3232235776'></host>")
      << "the gateway masked by the subnet's netmask";
  host->GetElement().SetAttribute("ipaddr", std::to_string(kLabHost));
  host->GetElement().SetAttribute("name", "diskless");
  EXPECT_EQ(Run(*host), 0u);
  host->Reset();
  ExpectAlike("CreateStaticHost");

  SharedPtr<CDhcpCommand> edit = config_.EditSubnetwork(kLabGateway);
  ASSERT_NE(edit.Get(), nullptr);
  // This is a handle on the command's own element, so what is set through it is what Run sends.
  // The document's subnet stays untouched until the service accepts.
  xml::XmlElement copy = edit->GetElement();
  // Dropping every attribute, the netmask included, lets the check after Run tell replacing the
  // attributes from merging them: a merge would bring the netmask back.
  copy.RemoveAttributes();
  copy.SetAttribute("gateway", std::to_string(kLabGateway));
  copy.SetAttribute("name", "lab two");
  EXPECT_EQ(Canonical(config_.FindSubnet(kLabGateway)).find("lab two"), std::string::npos) << "only the copy changes";
  EXPECT_EQ(Run(*edit), 0u);
  edit->Reset();
  // Unlike Canonical, GetAttributes is compared unsorted here, so the order in which the
  // attributes were set counts too. The subnet is looked up again from the document after the edit
  // was accepted.
  EXPECT_EQ(config_.FindSubnet(kLabGateway).GetAttributes(),
            (std::vector<std::pair<std::string, std::string>>{{"gateway", std::to_string(kLabGateway)}, {"name", "lab two"}}))
      << "exactly the copy's attributes: the netmask it lost is gone";
  ExpectAlike("EditSubnetwork");

  // Gateway 0 names no subnet. The host is found by its address alone, and the command takes the
  // gateway from the subnet that holds it.
  SharedPtr<CDhcpCommand> editHost = config_.EditStaticHost(0, kLabHost);
  ASSERT_NE(editHost.Get(), nullptr);
  EXPECT_EQ(editHost->GetParams().at("gateway"), std::to_string(kLabGateway)) << "the host's own subnet";
  editHost->GetElement().SetAttribute("tftp", "10.0.0.5");
  editHost->GetElement().SetAttribute("bootfile", "undionly.kpxe");
  EXPECT_EQ(Run(*editHost), 0u);
  editHost->Reset();
  ExpectAlike("EditStaticHost");

  SharedPtr<CDhcpCommand> global = config_.SetGlobalPath();
  ASSERT_NE(global.Get(), nullptr);
  // These attributes belong to the root element itself. The interface is written as a host-order
  // number like the other addresses: 2130706433 is 127.0.0.1.
  for (const auto& [name, value] : {std::pair{"target", "iqn.2026-12.local.lumivane:boot"}, std::pair{"lun", "0"},
                                    std::pair{"interface", "2130706433"}, std::pair{"port", "3260"},
                                    std::pair{"proto", "6"}}) {
    global->GetElement().SetAttribute(name, value);
  }
  EXPECT_EQ(Run(*global), 0u);
  global->Reset();
  ExpectAlike("SetGlobalPath");

  // All three commands are built before the first is sent. Building one must not take its element
  // out of the console's document, or the first ExpectAlike would find the range and subnet
  // missing there while the service still has them.
  const struct {
    const char* what;
    SharedPtr<CDhcpCommand> command;
  } removals[] = {
      {"RemoveStaticHost", config_.RemoveStaticHost(0, kLabHost)},
      {"RemoveIpRange", config_.RemoveIpRange(0, "clients", kLabNetwork, kLabNetwork)},
      {"RemoveSubnetwork", config_.RemoveSubnetwork(kLabGateway)},
  };
  // The order runs from the inside out, so the subnet is already empty when its own removal is
  // sent.
  for (const auto& removal : removals) {
    ASSERT_NE(removal.command.Get(), nullptr) << removal.what;
    EXPECT_EQ(Run(*removal.command), 0u) << removal.what;
    removal.command->Reset();
    ExpectAlike(removal.what);
  }
  EXPECT_EQ(config_.GetSubnets().GetCount(), 0);
  // No step in the whole chain may have opened an error box, since a box is shown only for a
  // failure.
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
}

TEST_F(NetworkBootConfigChannel, ARefusedChangeLeavesBothDocumentsAndShowsTheServicesReason) {
  SharedPtr<CDhcpCommand> subnet = config_.CreateSubnetwork();
  subnet->GetElement().SetAttribute("gateway", std::to_string(kLabGateway));
  ASSERT_EQ(Run(*subnet), 0u);
  subnet->Reset();
  // Taken from the service and later compared with both documents, so one string proves that each
  // is unchanged and that they are still alike.
  const std::string before = ServiceDocument();

  // The error box opens inside Run, so its answer has to be scripted beforehand.
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  SharedPtr<CDhcpCommand> twin = config_.CreateSubnetwork();
  // The same gateway as the accepted subnet. The console builds and prepares the duplicate without
  // complaint, and the service is the one to refuse it.
  twin->GetElement().SetAttribute("gateway", std::to_string(kLabGateway));
  EXPECT_EQ(Run(*twin), 201u) << "the reply's status";
  EXPECT_FALSE(twin->IsSucceeded());
  twin->Reset();
  EXPECT_EQ(Canonical(config_.GetRoot()), before) << "the refused Create is taken back";
  EXPECT_EQ(ServiceDocument(), before);

  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  SharedPtr<CDhcpCommand> edit = config_.EditSubnetwork(kLabGateway);
  // The netmask is kept as a decimal number, so dotted text is refused. Prepare does not object to
  // it, and the reason shown comes from the service.
  edit->GetElement().SetAttribute("netmask", "255.255.255.0");
  EXPECT_EQ(Run(*edit), 201u);
  edit->Reset();
  EXPECT_EQ(Canonical(config_.GetRoot()), before) << "a refused Edit changed the copy only";
  EXPECT_EQ(ServiceDocument(), before);

  // Two boxes for two refusals, in the order they were run, so the accepted Create showed none.
  // ASSERT guards the indexing below.
  ASSERT_EQ(script_.task_dialogs_shown().size(), 2u);
  const ui::TaskDialogContents& twinBox = script_.task_dialogs_shown()[0];
  EXPECT_EQ(twinBox.title, "Command failed");
  // The two parts are joined because the test fixes the wording of the reason, not how the box
  // divides it between instruction and content.
  EXPECT_EQ(twinBox.main_instruction + twinBox.content, "a subnet with the gateway '3232235777' exists already");
  const ui::TaskDialogContents& editBox = script_.task_dialogs_shown()[1];
  EXPECT_EQ(editBox.main_instruction + editBox.content,
            "the value '255.255.255.0' of 'netmask' is not a number from 0 to 4294967295");
}

TEST_F(NetworkBootConfigChannel, ACancelledCreateIsTakenBack) {
  SharedPtr<CDhcpCommand> subnet = config_.CreateSubnetwork();
  ASSERT_EQ(config_.GetSubnets().GetCount(), 1) << "appended before anything is sent";
  // Reset without a preceding Run is the cancel path: the element appended by CreateSubnetwork
  // goes again.
  subnet->Reset();
  EXPECT_EQ(config_.GetSubnets().GetCount(), 0);
  // Destroying an unsent Create takes it back too.
  { SharedPtr<CDhcpCommand> dropped = config_.CreateSubnetwork(); }
  EXPECT_EQ(Canonical(config_.GetRoot()), "<configuration></configuration>");
  EXPECT_EQ(ServiceDocument(), "<configuration></configuration>");
}

TEST_F(NetworkBootConfigChannel, TheDocumentOutlivesARestartOfTheService) {
  SharedPtr<CDhcpCommand> subnet = config_.CreateSubnetwork();
  subnet->GetElement().SetAttribute("gateway", std::to_string(kLabGateway));
  subnet->GetElement().SetAttribute("name", "kept");
  ASSERT_EQ(Run(*subnet), 0u);
  subnet->Reset();
  // Taken from the console's document, so the reload must match what the console believed it had
  // saved.
  const std::string kept = Canonical(config_.GetRoot());

  // StartNode replaces server_ with an item for the restarted node. The reload therefore uses
  // server_ only afterwards, and a fresh DhcpConfiguration so that nothing held in config_ can
  // answer for the service.
  node_.Stop();
  ASSERT_TRUE(StartNode());
  DhcpConfiguration reloaded;
  ASSERT_EQ(reloaded.Load(server_), 0u) << reloaded.GetLastErrorText();
  EXPECT_EQ(Canonical(reloaded.GetRoot()), kept);
}

// A failure without a `context` still says why: the client's refusal of a value the line cannot
// carry (nothing is sent), or the service's reason for not answering the document.
TEST_F(NetworkBootConfigChannel, AFailureWithoutAContextShowsTheReplysReason) {
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  SharedPtr<CDhcpCommand> global = config_.SetGlobalPath();
  // The double quote would end a quoted value on the command line, and the rest would then read as
  // a further parameter.
  global->GetElement().SetAttribute("tftp", "boot\" -name:\"other");
  EXPECT_NE(Run(*global), 0u);
  global->Reset();
  EXPECT_EQ(ServiceDocument(), "<configuration></configuration>");
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  const ui::TaskDialogContents& box = script_.task_dialogs_shown()[0];
  EXPECT_NE((box.main_instruction + box.content).find("double quote"), std::string::npos)
      << box.main_instruction << box.content;

  // The file is replaced while the node is stopped, so the next start finds it. The stream is a
  // temporary, closed at the end of its statement and thus fully written before StartNode.
  node_.Stop();
  std::ofstream(node_.data_folder() + "/config/dhcp_configuration.xml") << "<configuration><subnet";
  ASSERT_TRUE(StartNode());
  DhcpConfiguration damaged;
  // The node starts even with a document cut off inside a tag. The failure appears only when the
  // console asks for the document.
  EXPECT_EQ(damaged.Load(server_), os::kErrorFunctionFailed);
  EXPECT_NE(damaged.GetLastErrorText().find("cannot read the DHCP configuration"), std::string::npos)
      << damaged.GetLastErrorText();
}

// The console reads the document in one reply of at most 2 MiB: the service keeps none longer,
// so every document it keeps can be loaded and changed again.
TEST_F(NetworkBootConfigChannel, EveryDocumentTheServiceKeepsLoadsInTheConsole) {
  // 2 << 20 is 2097152 characters. Without its first 4096 the name has 2093056, which leaves room
  // for the markup around it; the full string fills the limit by itself.
  const std::string nearly(std::size_t{2} << 20, 'n');
  ASSERT_TRUE(Send("SetGlobalPath", {{"name", nearly.substr(4096)}}));
  EXPECT_FALSE(Send("SetGlobalPath", {{"name", nearly}}));
  DhcpConfiguration reloaded;
  ASSERT_EQ(reloaded.Load(server_), 0u) << reloaded.GetLastErrorText();
  // The shorter name is still there, so the refused command did not replace it.
  EXPECT_EQ(reloaded.GetRoot().GetAttribute("name", "").size(), nearly.size() - 4096);
}

// The server's connection state says it is not connected, or its control connection is gone:
// Load sends nothing and leaves no document.
TEST(NetworkBootConfigUnreachable, ALoadSendsNothingToAServerItDoesNotReach) {
  SetUpConsoleForTests();
  test_support::ScriptedControlPeer peer;
  std::string error;
  ASSERT_TRUE(peer.Start(&error)) << error;
  const HostID host("127.0.0.1", std::to_string(peer.control_port()));
  LumivaneFacade::Initialise(Profile::kConsole);
  CLVResponse login;
  ASSERT_EQ(LumivaneFacade::Login(host, &login, "root", "scripted-pw"), 0);
  SharedPtr<Connection> connection(new Connection(host, {}, "root", {}, false));
  SharedPtr<SnapinItem> server(new SnapinItem(SnapinItem::kServer, connection, {}, {}));

  // The order matters because the cases share one connection. The first fails on the state alone
  // while the control connection still exists; the second sets the state to connected and then
  // removes the control connection, which is not restored.
  const struct {
    const char* what;
    int state;
    bool dropConnection;
    os::ErrorCode result;
  } cases[] = {
      {"not connected", Connection::kNotConnected, false, os::kErrorOnlyIfConnected},
      {"its control connection gone", Connection::kConnected, true, os::kErrorDdeFail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    connection->SetState(c.state);
    if (c.dropConnection) LumivaneFacade::RemoveConnection(host, 0);
    DhcpConfiguration config;
    EXPECT_EQ(config.Load(server), c.result);
    std::string text;
    ASSERT_TRUE(LoadSystemErrorText(c.result, text));
    EXPECT_EQ(config.GetLastErrorText(), text);
    EXPECT_FALSE(config.GetRoot().IsValid());
    // Reads the error left by GetRoot just above, not the one from Load, so nothing may come
    // between the two lines.
    EXPECT_EQ(os::ThreadError(), os::kErrorInvalidState);
  }
  // Login has already sent lines to the peer, so the check is for lines that mention dhcp rather
  // than for silence.
  for (const std::string& line : peer.Lines()) EXPECT_EQ(line.find("dhcp"), std::string::npos) << line;
  LumivaneFacade::Shutdown();
}

}  // namespace
