// The targets list and the unassigned devices list on a described page in a real sheet, against
// two storage nodes: node 1's targets with their clustering; the free image-file devices of
// node 1 and of node 2 (listed over the page's own login); the Add button that creates a device
// on node 2 through a temporary connection, or on a live one, and a refused login that runs no
// add-device wizard.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/wizards/controls/e2e/tests/two_nodes_wizard_test.h"
#include "console/wizards/controls/wizard_control_lv_devices_list.h"
#include "console/wizards/controls/wizard_control_server_object_lists.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"
#include "platform/ui/task_dialog/task_dialog.h"

namespace {

// Columns count from 0, so fromColumn="1" makes the target's name the value, not its alias.
constexpr char kTargetsPage[] = R"(<page name="targets"><controls>
    <targetsList id="targets" paramName="Target"><caption localizable="false">Targets:</caption>
      <value fromColumn="1"/><position height="70"/></targetsList></controls></page>)";

// The local list has no host element and works with the wizard's current server, while the remote
// one takes its address and login from the Partner parameters. The local list has two ReturnValue
// elements, so the test can see which one counts. Only the remote list asks for an Add button.
constexpr char kListsPage[] = R"(<page name="devices"><controls>
    <lvDevicesList id="local" paramName="LocalDevice"><caption localizable="false">This server:</caption>
      <filters><filtersItem deviceModuleID="[$LocalKind$]"/></filters>
      <ReturnValues><ReturnValue deviceName="Ignored"/><ReturnValue deviceName="LocalName" deviceDiskSize="LocalSize"
        deviceFile="LocalFile"/></ReturnValues><position height="60"/></lvDevicesList>
    <lvDevicesList id="remote" paramName="RemoteDevice" showAddButton="yes">
      <caption localizable="false">Partner:</caption>
      <host><hostName valueFrom="PartnerHost"/><port valueFrom="PartnerPort"/>
        <authenticationType valueFrom="PartnerAuth"/><userName valueFrom="PartnerUser"/>
        <password valueFrom="PartnerPassword"/><chapName/><chapSecret/><peerName/><peerSecret/>
        <mutualCHAP/><secureChannel/></host>
      <filters><filtersItem deviceModuleID="Vorlanset"/></filters>
      <ReturnValues><ReturnValue deviceName="RemoteName" deviceDiskSize="RemoteSize" deviceFile="RemoteFile"/></ReturnValues>
      <position height="60"/></lvDevicesList>
  </controls></page>)";

class WizardServerListsNodesTest : public TwoNodesWizardTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TwoNodesWizardTest::SetUp());
    CLVResponse reply;
    // The clustering flag is set for this target, which gives the targets list a Yes row beside
    // the No row of the target "used".
    ASSERT_EQ(LumivaneFacade::AddTarget(hosts_[0], &reply, "iqn.2026-12.local.lumivane:shared", "shared", true, "", 0), 0);
    ASSERT_TRUE(reply.IsOK()) << reply.GetDescription();
    // The target was added through the facade, past the controller, so the controller has to read
    // node 1 again before the lists draw on it.
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(hosts_[0]));
    sheet->AddPage(kListsPage);
    sheet->AddPage(R"(<page name="next"/>)");
    WizardExecutionContext& context = *sheet->wizard.GetExecutionContext();
    context.SetParameterValue("CurrentHostIP", StorageNodes::AddressOf(1));
    context.SetParameterValue("CurrentHostPort", std::to_string(StorageNodes::kControlPort));
    // Fills the local list's filter, which names its device kind through this parameter; the
    // remote list's filter has the kind written out.
    context.SetParameterValue("LocalKind", "Vorlanset");
  }
  WizardControlLumivaneDevicesList& List(const char* id) {
    return sheet->ControlOf<WizardControlLumivaneDevicesList>(0, id);
  }
  // The page fills its lists once it is entered, the targets behind their wait dialog.
  void AwaitTheLists() {
    // Ends at the first row of the local list, so it fails if node 1's free device is not offered.
    // It has to be called while the sheet runs, since the lists fill only on the entered page.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return List("local").GetListWindow()->GetItemCount() > 0; }));
  }
};

TEST_F(WizardServerListsNodesTest, TheTargetsOfTheCurrentServerWithTheirClustering) {
  // A sheet of its own, because the fixture's sheet already has the devices page at index 0. It
  // therefore needs the current server set again, both as parameters and as the host.
  ControlsSheet targetsSheet;
  targetsSheet.AddPage(kTargetsPage);
  WizardExecutionContext& context = *targetsSheet.wizard.GetExecutionContext();
  context.SetParameterValue("CurrentHostIP", StorageNodes::AddressOf(1));
  context.SetParameterValue("CurrentHostPort", std::to_string(StorageNodes::kControlPort));
  context.SetHost(hosts_[0]);
  // No message may come: one would be cancelled unanswered and fail the check below.
  ui::testing::ModalScript script;
  targetsSheet.Run([&] {
    auto& targets = targetsSheet.ControlOf<WizardControlTargetsList>(0, "targets");
    const ui::ListView& targetRows = *targets.GetListWindow();
    // A parameter change lists them again, behind the wait dialog.
    targets.Notify("Any", "");
    EXPECT_EQ(targetRows.GetColumnText(0) + "|" + targetRows.GetColumnText(1) + "|" + targetRows.GetColumnText(2),
              "Alias|Name|Clustering");
    std::vector<std::string> listed = ListRows(targetRows, 3);
    // The server's order is not assumed, so the rows are sorted before the comparison. The default
    // value is checked against whichever row really comes first.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"shared|iqn.2026-12.local.lumivane:shared|Yes",
                                                "used|iqn.2026-12.local.lumivane:used1|No"}))
        << "node 1's targets";
    EXPECT_EQ(targets.GetValueObject()->GetText(), targetRows.GetItemText(0, 1)) << "the first row's name";
  }, script);
  // The streamed text is evaluated only when the check fails, so the first dialog is not touched
  // while the list is empty.
  EXPECT_TRUE(script.task_dialogs_shown().empty()) << script.task_dialogs_shown()[0].content;
}

TEST_F(WizardServerListsNodesTest, TheFreeImageFileDevicesOfEitherNode) {
  sheet->Run([&] {
    ASSERT_NO_FATAL_FAILURE(AwaitTheLists());
    const ui::ListView& local = *List("local").GetListWindow();
    EXPECT_EQ(local.GetColumnText(0) + "|" + local.GetColumnText(1), "Device Name|Disk Size");
    // The hidden columns still hold their text: the exact byte count and the file path go from
    // there into the parameters.
    EXPECT_EQ(local.GetColumnWidth(2) + local.GetColumnWidth(3), 0) << "the bytes and the file are hidden";
    // The image has 8388608 bytes, or 8 MiB. Divided by 1073741824 that is 0.0078 GB, which shows
    // as 0.01 at two decimals.
    EXPECT_EQ(ListRows(local, 4), (std::vector<std::string>{"free1|0.01 GB|8388608|C:\\free1.img"}))
        << "the attached device is not offered; the kind from the wizard's parameter";
    EXPECT_EQ(ListRows(*List("remote").GetListWindow(), 2), (std::vector<std::string>{"free2|0.01 GB"}))
        << "node 2's devices, over the page's own login";
    // Listing node 2 with the page's own login must leave no entry among the console's
    // connections.
    EXPECT_EQ(GetConnectionsStorage().FindConnection(hosts_[1]).Get(), nullptr);
    ASSERT_NE(List("remote").GetAddButton(), nullptr);
    EXPECT_EQ(List("local").GetAddButton(), nullptr);
    EXPECT_EQ(List("local").GetValueObject()->GetText(), "") << "no row is chosen by the load";
    ui::ListView& rows = *List("local").GetListWindow();
    // The test sets both the selected state and the selection mark, which a user's click on the
    // row would set together.
    rows.SetItemState(0, ui::lvis::kSelected, ui::lvis::kSelected);
    rows.SetSelectionMark(0);
    List("local").StoreWindowValue();
    WizardExecutionContext& context = *sheet->wizard.GetExecutionContext();
    EXPECT_EQ(context.GetParameterValue("LocalName"), "free1");
    EXPECT_EQ(context.GetParameterValue("LocalSize"), "8388608");
    EXPECT_EQ(context.GetParameterValue("LocalFile"), "C:\\free1.img");
    // The first ReturnValue also names a parameter for the device name, but the second replaces it
    // as a whole, so Ignored stays empty.
    EXPECT_EQ(context.GetParameterValue("Ignored"), "") << "only the last ReturnValue counts";
    EXPECT_TRUE(ui::testing::SaveScreenshot(sheet->wizard, ui::testing::ScreenshotPath("wizards", "unassigned_devices")));
    EXPECT_TRUE(List("local").HandleCommand(1, 0));
    EXPECT_EQ(List("local").GetValueObject()->GetText(), "") << "an event of no control's window clears the choice";
    EXPECT_EQ(context.GetParameterValue("LocalName"), "free1") << "the named parameters stay";
  });
}

// Add for a server with no connection goes through four stages: log in behind a dialog, run the
// add-device wizard over the temporary connection, remove that connection, then fill the list
// again and choose the new device.
TEST_F(WizardServerListsNodesTest, AddOverATemporaryConnectionMakesTheDeviceAndChoosesIt) {
  ui::testing::ModalScript script;
  bool wizardRan = false;
  sheet->Run([&] {
    ASSERT_NO_FATAL_FAILURE(AwaitTheLists());
    WizardControlLumivaneDevicesList& remote = List("remote");
    // Answers are used in the order queued: this one is for the login dialog, the next for the
    // add-device wizard.
    script.AnswerDialog([](ui::Dialog&) {});
    script.AnswerDialog([&](ui::Dialog& dialog) {
      // The checks inside a handler count only if it runs, so the flag is tested after the sheet
      // has closed.
      wizardRan = true;
      EXPECT_NE(GetConnectionsStorage().FindConnection(hosts_[1]).Get(), nullptr) << "the temporary connection";
      MakeImageDevice(dialog, "made2", script);
    });
    ui::testing::Click(*remote.GetAddButton(), {5, 5});
    EXPECT_EQ(ListRows(*remote.GetListWindow(), 2), (std::vector<std::string>{"free2|0.01 GB", "made2|0.01 GB"}));
    EXPECT_EQ(remote.GetValueObject()->GetText(), "made2") << "the new device is chosen";
    // Choosing the new device also stores its return values, with no click on its row.
    EXPECT_EQ(sheet->wizard.GetExecutionContext()->GetParameterValue("RemoteFile"), "C:\\images\\made2.img");
    EXPECT_EQ(GetConnectionsStorage().FindConnection(hosts_[1]).Get(), nullptr)
        << "the connection made for the wizard is gone";
  }, script);
  EXPECT_TRUE(wizardRan);
  EXPECT_TRUE(script.task_dialogs_shown().empty()) << script.task_dialogs_shown()[0].content;
}

TEST_F(WizardServerListsNodesTest, AddOverALiveConnectionKeepsIt) {
  CLVResponse reply;
  ASSERT_EQ(LumivaneFacade::Login(hosts_[1], &reply, "root", Password(2)), 0);
  // The facade's login alone does not make an entry among the console's connections. The test adds
  // one and marks it connected, so the Add button finds a live connection to use.
  ASSERT_TRUE(GetConnectionsStorage().AddConnection(hosts_[1], {}, "root", {}, false));
  GetConnectionsStorage().SetConnectionState(hosts_[1], Connection::kConnected, "", "");
  const int before = GetConnectionsStorage().GetCount();
  ui::testing::ModalScript script;
  bool wizardRan = false;
  sheet->Run([&] {
    ASSERT_NO_FATAL_FAILURE(AwaitTheLists());
    // Only one answer is queued. If a login dialog came first it would take this answer, and
    // MakeImageDevice would be working on the wrong dialog.
    script.AnswerDialog([&](ui::Dialog& dialog) {
      wizardRan = true;
      MakeImageDevice(dialog, "live2", script);
    });
    ui::testing::Click(*List("remote").GetAddButton(), {5, 5});
    EXPECT_EQ(List("remote").GetValueObject()->GetText(), "live2");
  }, script);
  EXPECT_TRUE(wizardRan) << "no login dialog came first";
  // The counterpart of the temporary connection: one that was there before Add must still be there
  // afterwards, and still connected.
  EXPECT_EQ(GetConnectionsStorage().GetCount(), before) << "no connection added or removed";
  ASSERT_NE(GetConnectionsStorage().FindConnection(hosts_[1]).Get(), nullptr);
  EXPECT_EQ(GetConnectionsStorage().FindConnection(hosts_[1])->GetState(), Connection::kConnected);
}

TEST_F(WizardServerListsNodesTest, AWrongPasswordOrAnUnknownLoginKindRunsNoWizard) {
  // Kind 1 is a login the server can refuse for its password. 5 and -1 are no known kinds, yet
  // they must end in the same message.
  const struct {
    const char* auth;
    const char* password;
  } cases[] = {{"1", "wrong"}, {"5", "wrong"}, {"-1", "wrong"}};
  for (const auto& row : cases) {
    sheet->wizard.GetExecutionContext()->SetParameterValue("PartnerAuth", row.auth);
    sheet->wizard.GetExecutionContext()->SetParameterValue("PartnerPassword", row.password);
    // A new script for each case, so the count of error boxes below belongs to that case alone.
    ui::testing::ModalScript script;
    // The lists read their login when the page is entered, so each case starts a new sheet and
    // sets all its parameters before the run.
    sheet = std::make_unique<ControlsSheet>();
    sheet->AddPage(kListsPage);
    WizardExecutionContext& context = *sheet->wizard.GetExecutionContext();
    context.SetParameterValue("CurrentHostIP", StorageNodes::AddressOf(1));
    context.SetParameterValue("CurrentHostPort", std::to_string(StorageNodes::kControlPort));
    context.SetParameterValue("PartnerHost", StorageNodes::AddressOf(2));
    context.SetParameterValue("PartnerPort", std::to_string(StorageNodes::kControlPort));
    context.SetParameterValue("PartnerAuth", row.auth);
    context.SetParameterValue("PartnerUser", "root");
    context.SetParameterValue("PartnerPassword", row.password);
    context.SetParameterValue("LocalKind", "Vorlanset");
    sheet->Run([&] {
      ASSERT_NO_FATAL_FAILURE(AwaitTheLists());
      EXPECT_EQ(List("remote").GetListWindow()->GetItemCount(), 0) << row.auth << ": a refused listing";
      // Only the known kind gets as far as a login attempt and its dialog; the other two are
      // refused before any dialog opens, so they get no answer queued.
      if (std::string(row.auth) == "1") script.AnswerDialog([](ui::Dialog&) {});
      ui::testing::Click(*List("remote").GetAddButton(), {5, 5});
      EXPECT_EQ(GetConnectionsStorage().FindConnection(hosts_[1]).Get(), nullptr) << row.auth;
    }, script);
    // An add-device wizard would need an answer that is not queued here, and a second error box
    // would change the count.
    ASSERT_EQ(script.task_dialogs_shown().size(), 1u) << row.auth << ": one error box and no wizard";
    EXPECT_EQ(script.task_dialogs_shown()[0].content, "Cannot connect to Server, User Name or Password is invalid")
        << row.auth;
  }
}

TEST_F(WizardServerListsNodesTest, AddForAServerKilledAfterTheListFilledRunsNoWizard) {
  ui::testing::ModalScript script;
  sheet->Run([&] {
    ASSERT_NO_FATAL_FAILURE(AwaitTheLists());
    // Shows that node 2 answered with this login a moment ago, so the failure that follows comes
    // from the stopped node and not from the login.
    ASSERT_EQ(List("remote").GetListWindow()->GetItemCount(), 1);
    nodes_->Kill(2);
    // The login dialog still appears, since the console learns that the server is gone only by
    // trying to connect.
    script.AnswerDialog([](ui::Dialog&) {});
    ui::testing::Click(*List("remote").GetAddButton(), {5, 5});
    EXPECT_EQ(GetConnectionsStorage().FindConnection(hosts_[1]).Get(), nullptr) << "the temporary connection is gone";
    // The rows are read from the window and not from the stopped node: a failed Add neither clears
    // the list nor fills it again.
    EXPECT_EQ(ListRows(*List("remote").GetListWindow(), 1), (std::vector<std::string>{"free2"}))
        << "the rows stay as they were";
  }, script);
  ASSERT_EQ(script.task_dialogs_shown().size(), 1u) << "one error box and no wizard";
  // The message names the host, unlike the one for a refused login, so the user can tell an
  // unreachable server from a wrong password.
  EXPECT_EQ(script.task_dialogs_shown()[0].content,
            "Lumivane Service not found on Host " + hosts_[1].GetValueText());
}

}  // namespace

