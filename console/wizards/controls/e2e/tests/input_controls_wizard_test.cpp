// The selectors and inputs of a described page end to end, on a real sheet under the offscreen
// platform against two storage nodes on loopback (node N on 127.B.0.N): the target selector on
// node 1 lists what node 2's iSCSI portal offers through node 1's plug-in (a SendTargets
// discovery), the host-interface selector lists node 1's interfaces with its filters, and the
// space selector measures a folder of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/model/network_interface_address.h"
#include "console/model/testing/logged_in_node.h"
#include "console/shell/console_images.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/tests/page_support.h"
#include "console/wizards/controls/wizard_control_host_interface_selector.h"
#include "console/wizards/controls/wizard_control_space_selector.h"
#include "console/wizards/controls/wizard_control_target_selector.h"
#include "console/wizards/expressions/wizard_expression_items.h"
#include "control_client/command_transform.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/storage_service/node/testing/loopback_node.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/storage_nodes.h"

namespace {

using test_support::StorageNodes;

// Node 2 offers this name after a test adds it. The first test also builds its second target from
// it by appending "-2", so the two names differ only in that suffix.
constexpr char kAddedTarget[] = "iqn.2026-12.local.lumivane:portal-added";

// The tests look controls up by id, and paramName names the wizard parameter that receives a
// control's value. A [$Name$] is filled from the parameter of that name, so PreparePage has to set
// PortalHost and PortalPort before the page runs. In the interface filter, addEmptyInterface gives
// the None row and keepMaskInParam names the parameter that receives the chosen interface's
// network. The tests check only targets, iface and space; the other controls just appear in the
// screenshot.
constexpr char kPage[] = R"(<page name="inputs"><controls>
    <label id="note"><caption localizable="false">Targets of the portal %1 and this server's networks</caption>
      <image type="info"/><format><params><param>[$PortalHost$]</param></params></format></label>
    <comboBoxTargets id="targets" paramName="Target" editable="false">
      <caption localizable="false">Target:</caption>
      <host>[$PortalHost$]</host><port>[$PortalPort$]</port></comboBoxTargets>
    <hostInterfaceSelector id="iface" paramName="Interface" editable="false">
      <caption localizable="false">Interface:</caption>
      <filter addEmptyInterface="true" keepMaskInParam="Network"/></hostInterfaceSelector>
    <spaceSelector id="space" paramName="Space"><caption localizable="false">Size (MB):</caption>
      <space type="logicalDrive" sourceField="Drive"/></spaceSelector>
    <inputNumeric id="size" paramName="Size"><caption localizable="false">Cache:</caption>
      <position width="200" keepRenderLine="true"/><sizeMode inputFormat="gb" outputFormat="mb"/>
      <value>2048</value></inputNumeric>
    <portNumber id="port" paramName="Port"><caption localizable="false">Port:</caption>
      <position width="120"/><value>3260</value></portNumber>
    <ipAddress id="address" paramName="Address"><caption localizable="false">Address:</caption>
      <position keepRenderLine="true"/><value>10.0.0.5</value></ipAddress>
    <radiosBox id="mode" paramName="Mode" viewMode="OneLine" groupBorder="false">
      <position width="260"/><value>wb</value>
      <radioItems><item value="wb">IDS_BOOL_YES</item><item value="wt">IDS_BOOL_NO</item></radioItems>
    </radiosBox>
  </controls></page>)";

// A sheet with the page, run against the server `server` with the console's controller.
class InputControlsWizardTest : public ::testing::Test {
 protected:
  // An ASSERT inside a called function returns only from that function, so the wrapper is what
  // stops this SetUp when the preparation fails.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PrepareDescribedPages());
    sheet = std::make_unique<ControlsSheet>();
    UseConsoleThemeIcons();
    InstallWizardExpressionItems();
    CLVConnectTransformTo::LoadTable();
    LumivaneFacade::Initialise(Profile::kConsole);
    // The global front controller points at a member of this fixture, so TearDown has to clear it
    // before the member is destroyed.
    SetFrontController(&controller_);
    // The page's space selector takes its drive letter from the Drive parameter, which PreparePage
    // sets to R. Mapping R to the temporary folder gives that letter something real to measure.
    ASSERT_EQ(os::VolumeTable::Map('R', drive_.path()), os::kErrorSuccess);
  }
  // The sheet goes first, while the controller and the client facade its controls work through are
  // still in place.
  void TearDown() override {
    os::VolumeTable::Unmap('R');
    sheet.reset();
    SetFrontController(nullptr);
    LumivaneFacade::Shutdown();
  }

  // The page on a sheet that works with `server`, the portal parameters naming node 2.
  void PreparePage(const HostID& server, const std::string& portalPort) {
    // The inputs page gets index 0, the index the tests pass to ControlOf. The empty page after it
    // gives the Next button somewhere to go, and leaving the inputs page is what stores its
    // values.
    sheet->AddPage(kPage);
    sheet->AddPage(R"(<page name="next"/>)");
    WizardExecutionContext& context = *sheet->wizard.GetExecutionContext();
    context.SetParameterValue("hostName", server.GetIPAddressText());
    context.SetParameterValue("port", server.GetPort().GetText());
    context.SetParameterValue("ModuleID", "Vorlanset");
    context.SetParameterValue("PortalHost", StorageNodes::AddressOf(2));
    context.SetParameterValue("PortalPort", portalPort);
    context.SetParameterValue("Drive", "R");
  }
  WizardExecutionContext& Context() { return *sheet->wizard.GetExecutionContext(); }

  ConsoleFrontController controller_;
  os::testing::TempFolder drive_;
  // The data folder of the in-process node in the interface test; the tests with two nodes take
  // their folders from StorageNodes.
  os::testing::TempFolder nodeData_;
  // Made once the application is.
  std::unique_ptr<ControlsSheet> sheet;
};

// Two nodes on 127.B.0.1 and 127.B.0.2, each logged in; the sheet works with node 1.
class TargetSelectorWizardTest : public InputControlsWizardTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(InputControlsWizardTest::SetUp());
    test_support::NodeOptions options;
    // The first test counts on node 2 offering no target at the start, so the nodes run without
    // the demo image.
    options.demo_image_mib.reset();
    nodes_ = std::make_unique<StorageNodes>(2, options);
    std::string error;
    ASSERT_TRUE(nodes_->StartAll(&error)) << error;
    // Nodes are numbered from 1 and hosts_ from 0: node 1 is hosts_[0], the wizard's server, and
    // node 2 is hosts_[1], the portal.
    for (size_t n = 1; n <= 2; ++n) {
      hosts_[n - 1] = HostID(StorageNodes::AddressOf(n), std::to_string(StorageNodes::kControlPort));
      CLVResponse reply;
      // Two results are checked for a command: the return value, 0 when the call itself went
      // through, and the reply, which carries the server's own verdict and its description.
      ASSERT_EQ(LumivaneFacade::Login(
                    hosts_[n - 1], &reply, "root",
                    storage_service::testing::ReadControlPassword(nodes_->node(n).data_folder)),
                0);
      ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    }
  }
  // The base class closes the sheet and shuts the client down while both nodes still run; only
  // then are the nodes released.
  void TearDown() override {
    InputControlsWizardTest::TearDown();
    nodes_.reset();
  }
  void PreparePage(const std::string& portalPort) {
    InputControlsWizardTest::PreparePage(hosts_[0], portalPort);
  }
  ui::ComboBox* TargetsBox() {
    return sheet->ControlOf<WizardControlTargetSelector>(0, "targets").GetWindows().combo;
  }
  // Adds the target directly on node 2 and not through the sheet, so the selector can learn of it
  // only by asking the portal again. The asserts return from this helper alone, hence the
  // ASSERT_NO_FATAL_FAILURE at its callers.
  void AddTargetOnNode2(const std::string& name) {
    CLVResponse reply;
    ASSERT_EQ(LumivaneFacade::AddTarget(hosts_[1], &reply, name, "portal", false, "", 0), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
  }
  // Each fetch shows one wait dialog, which ends by itself.
  static void LetTheWaitRun(ui::testing::ModalScript& script) {
    // The handler does nothing, so the dialog stays up until the fetch behind it is over.
    script.AnswerDialog([](ui::Dialog&) {});
  }

  std::unique_ptr<StorageNodes> nodes_;
  HostID hosts_[2];
};

// The selector remembers that it has fetched, even when the answer was empty. The test walks
// through that state: a first drop-down asks, a second one does not, a reset makes the next
// drop-down ask, and the refresh button asks in any case. That makes three fetches for four
// actions on the list.
TEST_F(TargetSelectorWizardTest, TheTargetSelectorListsWhatTheOtherNodesPortalOffers) {
  PreparePage(std::to_string(StorageNodes::kIscsiPort));
  ui::testing::ModalScript script;
  std::string chosen;
  sheet->Run([&] {
    // The sheet's run took the first answer: each fetch's wait dialog takes one of these.
    for (int fetch = 0; fetch < 3; ++fetch) LetTheWaitRun(script);
    auto& targets = sheet->ControlOf<WizardControlTargetSelector>(0, "targets");
    EXPECT_EQ(targets.HandleEvent(WizardControlTargetSelector::kDropDownEvent), true);
    EXPECT_EQ(TargetsBox()->GetCount(), 0) << "node 2 has no target yet";
    ASSERT_NO_FATAL_FAILURE(AddTargetOnNode2(kAddedTarget));
    // Node 2 now has a target, so a count of 0 here shows that the list was not fetched a second
    // time.
    targets.HandleEvent(WizardControlTargetSelector::kDropDownEvent);
    EXPECT_EQ(TargetsBox()->GetCount(), 0) << "an empty answer is not asked again";
    EXPECT_EQ(script.unanswered(), 0);

    // The reset makes the selector forget its earlier fetch; without it the next drop-down would
    // keep the empty list.
    targets.HandleEvent(WizardControlTargetSelector::kResetListEvent);
    targets.HandleEvent(WizardControlTargetSelector::kDropDownEvent);
    ASSERT_EQ(TargetsBox()->GetCount(), 1) << "found by node 1's discovery of node 2's portal";
    EXPECT_EQ(TargetsBox()->GetLBText(0), kAddedTarget);
    EXPECT_EQ(TargetsBox()->GetCurSel(), 0) << "the first target becomes the value";
    EXPECT_EQ(targets.GetValueObject()->GetText(), kAddedTarget);

    // The refresh button asks again.
    ASSERT_NO_FATAL_FAILURE(AddTargetOnNode2(std::string(kAddedTarget) + "-2"));
    targets.GetWindows().button->Click();
    // The order in which the portal returns its two targets is not assumed: the first row is read
    // from the box and compared with the value.
    ASSERT_EQ(TargetsBox()->GetCount(), 2);
    // A fetch starts from an empty value: the first listed target is the value again.
    chosen = TargetsBox()->GetLBText(0);
    EXPECT_EQ(targets.GetValueObject()->GetText(), chosen);
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet->wizard,
                                            ui::testing::ScreenshotPath("wizards", "input_controls")));
    // Next stores the selector's value in the parameter Target, which is read once the run has
    // ended.
    sheet->wizard.PressButton(ui::psbtn::kNext);
  }, script);
  EXPECT_EQ(Context().GetParameterValue("Target"), chosen);
  EXPECT_EQ(script.unanswered(), 0) << "every fetch showed its wait dialog";
}

// An empty port and 0 both count as not specified. 70000 lies above 65535, the highest TCP port,
// and "iscsi" is no number, so these two count as incorrect.
TEST_F(TargetSelectorWizardTest, APortThatIsNoTcpPortSendsNothingAndSaysWhy) {
  const struct {
    const char* port;
    const char* message;
  } cases[] = {{"0", "Port is not specified"}, {"", "Port is not specified"},
               {"70000", "Incorrect Port Number"}, {"iscsi", "Incorrect Port Number"}};
  PreparePage("0");
  ui::testing::ModalScript script;
  // Each case opens one error box, so one button press is queued per case before the sheet runs.
  for (size_t i = 0; i < std::size(cases); ++i) script.AnswerTaskDialog(ui::testing::PressButton(1));
  sheet->Run([&] {
    auto& targets = sheet->ControlOf<WizardControlTargetSelector>(0, "targets");
    for (const auto& c : cases) {
      // The port is an expression over this parameter, and each fetch works it out anew, so the
      // cases can share one page.
      Context().SetParameterValue("PortalPort", c.port);
      // The return value does not tell success from failure: the refused-address test gets 1 from
      // a fetch that fills the list as well. What tells the cases apart is the message, checked
      // after the run.
      EXPECT_EQ(targets.FetchTargets(), 1) << c.port;
    }
  }, script);
  // A fatal check, because the loop below indexes the dialogs by case number.
  ASSERT_EQ(script.task_dialogs_shown().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(script.task_dialogs_shown()[i].content, cases[i].message) << cases[i].port;
  }
  EXPECT_EQ(script.unanswered(), 0) << "no wait dialog: nothing was sent";
}

TEST_F(TargetSelectorWizardTest, APortalThatDoesNotAnswerGivesTheServersReason) {
  PreparePage("3999");  // nothing listens there on node 2's address
  ui::testing::ModalScript script;
  script.AnswerTaskDialog(ui::testing::PressButton(1));
  sheet->Run([&] {
    // Unlike a malformed port, 3999 is a valid number, so the command does go to node 1 and the
    // wait dialog appears.
    LetTheWaitRun(script);
    EXPECT_EQ(sheet->ControlOf<WizardControlTargetSelector>(0, "targets").FetchTargets(), 1);
  }, script);
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script.task_dialogs_shown()[0].content, "Failed to get List of Targets");
  // The box shows a general sentence, and the reason goes into its expandable part. Finding node
  // 2's address with ":3999" there ties the reason to the portal that was asked.
  EXPECT_NE(script.task_dialogs_shown()[0].expanded_information.find(StorageNodes::AddressOf(2) + ":3999"), std::string::npos)
      << script.task_dialogs_shown()[0].expanded_information;
}

// Two fetches on one sheet: the first is refused for its address, the second uses the proper
// address and has to succeed over the same connection. A target is added beforehand, so a working
// second fetch shows as one row and not as another empty list.
TEST_F(TargetSelectorWizardTest, AnAddressThatCannotGoIntoTheCommandIsRefusedAndTheServerStays) {
  PreparePage(std::to_string(StorageNodes::kIscsiPort));
  ASSERT_NO_FATAL_FAILURE(AddTargetOnNode2(kAddedTarget));
  ui::testing::ModalScript script;
  script.AnswerTaskDialog(ui::testing::PressButton(1));
  sheet->Run([&] {
    for (int fetch = 0; fetch < 2; ++fetch) LetTheWaitRun(script);
    auto& targets = sheet->ControlOf<WizardControlTargetSelector>(0, "targets");
    // A quote would end the address's value in the command line: nothing is sent.
    Context().SetParameterValue("PortalHost", StorageNodes::AddressOf(2) + "\" -port:\"1");
    EXPECT_EQ(targets.FetchTargets(), 1);
    EXPECT_EQ(TargetsBox()->GetCount(), 0);
    Context().SetParameterValue("PortalHost", StorageNodes::AddressOf(2));
    EXPECT_EQ(targets.FetchTargets(), 1) << "the wizard's server is still connected";
    ASSERT_EQ(TargetsBox()->GetCount(), 1);
    EXPECT_EQ(TargetsBox()->GetLBText(0), kAddedTarget);
  }, script);
  // The one box belongs to the refused address. Had the refusal been taken for a broken
  // connection, the second fetch would have brought another.
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u) << "no lost-connection message";
  EXPECT_EQ(script.task_dialogs_shown()[0].content, "Failed to get List of Targets");
  // The text is matched literally, with the single d that the message uses for the parameter's
  // name.
  EXPECT_NE(script.task_dialogs_shown()[0].expanded_information.find("TargetAdress"), std::string::npos)
      << script.task_dialogs_shown()[0].expanded_information;
  EXPECT_EQ(script.unanswered(), 0);
}

// The service lists the interfaces it serves iSCSI on: a node on 127.B.0.N serves none of
// the machine's own addresses, so this one runs on 127.0.0.1, in the test's process.
TEST_F(InputControlsWizardTest, TheHostInterfaceSelectorListsTheServersInterfacesWithItsFilters) {
  std::unique_ptr<storage_service::StorageNode> node;
  HostID server;
  ASSERT_TRUE(console_testing::StartLoggedInNode(nodeData_.path(), node, server));
  std::map<std::string, NetworkInterfaceAddress> expected;
  // The expected address and mask come from the controller, keyed by address, so the test writes
  // down no mask of its own.
  ASSERT_TRUE(controller_.GetHostNetworkInterfaces(server, nullptr, expected));
  ASSERT_EQ(expected.size(), 1u);
  const std::string address = expected.begin()->first;
  EXPECT_EQ(address, "127.0.0.1");
  // The filter takes a network as text, worked out from an address and its mask. The value
  // "10.99.0.0." further down has the same form, closing dot included.
  const std::string network = InterfaceNetworkText(address, expected.begin()->second.mask);
  PreparePage(server, "3260");
  sheet->Run([&] {
    auto& iface = sheet->ControlOf<WizardControlHostInterfaceSelector>(0, "iface");
    ui::ComboBox* box = iface.GetWindows().combo;
    ASSERT_EQ(box->GetCount(), 2) << "the None row and the interface";
    EXPECT_EQ(box->GetLBText(0), "None");
    EXPECT_EQ(box->GetLBText(1), address);

    // Notify stands in for another control on the page announcing a changed parameter. A network
    // that matches selects its interface, and one that matches nothing empties the value.
    iface.Notify("filterInterfaceMask", network);
    EXPECT_EQ(iface.GetValueObject()->GetText(), address) << "the interface in that network";
    EXPECT_EQ(box->GetLBText(box->GetCurSel()), address);
    // Storing the window's value is what writes the network into the parameter named by
    // keepMaskInParam.
    iface.StoreWindowValue();
    EXPECT_EQ(Context().GetParameterValue("Network"), network);
    iface.Notify("filterInterfaceMask", "10.99.0.0.");
    EXPECT_TRUE(iface.GetValueObject()->IsEmpty()) << "no interface in that network";

    // The previous filter emptied the value, so the address is set again to give the exclusion a
    // choice to drop.
    iface.SetValue(address);
    iface.Notify("excludeInterface", address);
    EXPECT_TRUE(iface.GetValueObject()->IsEmpty()) << "the excluded choice is dropped";
    ASSERT_EQ(box->GetCount(), 1) << "only None is left";
    EXPECT_EQ(box->GetLBText(0), "None");

    auto& space = sheet->ControlOf<WizardControlSpaceSelector>(0, "space");
    // Measured a moment apart on a disk that others write to.
    const int64_t measured = FreeMegabytesAt("R:");
    EXPECT_GT(space.GetNumber(), 0);
    // The two readings may differ by one percent or 16 MB, whichever is larger: with 50000 MB free
    // the limit is 500, and with 1000 MB free it is 16, since one percent would be only 10.
    EXPECT_LE(std::llabs(space.GetNumber() - measured), std::max<int64_t>(measured / 100, 16))
        << space.GetNumber() << " against " << measured << ": the test's folder as drive R";
  });
  // Stops the node before TearDown shuts the client down and before its data folder is removed.
  node.reset();
}

}  // namespace
