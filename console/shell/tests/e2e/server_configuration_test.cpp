// A server's configuration and events tabs in the main window over a whole storage node, the
// dialogs they open answered by script: interfaces, iSNS servers and an event rule changed and
// read back from the node, the options sheet, the network-boot task's panes filled from the
// node's configuration, and the events the node records listed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/dialogs/events/rule_dialogs/event_rule_action_dialog.h"
#include "console/dialogs/events/rule_dialogs/event_rule_descriptor_dialog.h"
#include "console/dialogs/server/isns_parameters_dialog.h"
#include "console/dialogs/server/network_interface_dialog.h"
#include "console/dialogs/server/server_options_dialog.h"
#include "console/model/events/rules/server_event_rules.h"
#include "console/model/isns_server_descriptor.h"
#include "console/model/server_events.h"
#include "console/model/server_network_interfaces.h"
#include "console/pages/controls/console_page_info_bar.h"
#include "console/pages/server/host_configuration_page.h"
#include "console/pages/server/host_events_page.h"
#include "console/shell/details/console_snapin_details_view.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "console/shell/tests/e2e/main_window_over_node.h"
#include "control_client/command_builder.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/dialog/dialog.h"
#include "platform/ui/property_grid/property_grid.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using Page = HostConfigurationPage;

// Drives the server's pages as a user would, by choosing a task, running a command and answering
// the dialog it opens, then compares what the page shows with the lists the connection holds. An
// answer is queued on the script before the command that needs it, since the command returns only
// once its dialog has closed. Where a test goes past the page's own commands, it refreshes the
// controller's lists first and then updates the page, which draws from them.
class ServerConfigurationOverNode : public MainWindowOverNode {
 protected:
  // The front controller is set before the base set-up and cleared only after the base tear-down,
  // so it is in place for as long as anything the base makes. The refreshes need the connected
  // host, so they follow the base set-up, and they run before a test shows a page so that its
  // lists start filled.
  void SetUp() override {
    SetFrontController(&controller_);
    MainWindowOverNode::SetUp();
    ASSERT_TRUE(controller_.RefreshNetworkInterfaces(host_));
    ASSERT_TRUE(controller_.RefreshPorts(host_));
    ASSERT_TRUE(controller_.RefreshDefaultListenPort(host_));
    ASSERT_TRUE(connection_->GetServerEvents()->Load(host_));
  }
  void TearDown() override {
    MainWindowOverNode::TearDown();
    SetFrontController(nullptr);
  }
  // The server's row selected and the tab `pageId` brought to the front.
  template <class Tab>
  Tab* ShowTab(int pageId) {
    LVConsoleTreeCtrl& tree = Tree().tree_control();
    // The first row of the server kind takes the focus. With no such row the focus stays where it
    // was and the page is still asked for.
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      if (static_cast<LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record)->kind() == SnapinItem::kServer) {
        tree.SetFocusedRow(row);
        break;
      }
    }
    // The result is null when the page shown is not a Tab, so callers assert on it before use.
    return dynamic_cast<Tab*>(frame_->GetDetailsView()->SelectPage(pageId).Get());
  }
  // The network list's row of `entry`, -1 when none.
  static int RowOf(Page& page, const LumivaneNetworkInterface& entry) {
    // Both address and port must match, since interfaces may share either one. The comparison uses
    // the cell texts, so it finds the row wherever a refill of the list has put it.
    for (int row = 0; row < page.network_list().GetRowCount(); ++row) {
      if (page.network_list().GetCellLook(row, 0).text == entry.GetAddress().GetValueText() &&
          page.network_list().GetCellLook(row, 1).text == entry.GetPort().GetValueText()) {
        return row;
      }
    }
    return -1;
  }
  // Sends one network-boot command to the node, as another console would; whether it was taken.
  bool SendBootCommand(const char* command, const std::vector<std::pair<std::string, std::string>>& params) {
    LVCommandBuilder builder(command);
    for (const auto& [name, value] : params) builder.AddParam(name, value);
    CLVResponse reply;
    // Success takes both a zero return from sending and an OK status in the node's reply. The
    // reply is looked at only when sending succeeded.
    return LumivaneFacade::SendCommand(host_, &reply, builder.GetXml()) == 0 && reply.IsOK();
  }
  // The texts of one column of a network-boot pane's rows.
  static std::vector<std::string> Column(NetworkBootView& view, int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < view.list().GetRowCount(); ++i) texts.push_back(view.list().GetRow(i)->record->GetItem(column)->text);
    return texts;
  }
  std::vector<std::string> ISNSTexts() {
    std::vector<std::string> texts;
    // Read from the connection's list and not from the page's rows, so a test can check the model
    // and the display separately.
    for (const SharedPtr<iSNSServerDescriptor>& entry : *connection_->GetISNSServers()) texts.push_back(entry->ToText());
    return texts;
  }

  ui::testing::ModalScript script_;
};

TEST_F(ServerConfigurationOverNode, AnInterfaceSwitchedOffFromItsMenuIsKeptFromListeningAndRemovingAnExcludedOneAsks) {
  Page* page = ShowTab<Page>(Page::kPageId);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->IsVisible());
  page->SelectTask(Page::kNetworkTask);
  const LumivaneServerNetworkInterfaces& lists = *connection_->GetNetworkInterfaces();
  ASSERT_GE(lists.GetActivePortCount(), 1);
  // Holding the shared pointer keeps this interface usable for comparison after later refreshes,
  // even if they replace the entries of the lists. The lists themselves are fetched again after
  // each refresh.
  const SharedPtr<LumivaneNetworkInterface> active = lists.GetActivePort(0);
  // The active interface, then each one the node keeps from listening.
  ASSERT_EQ(page->network_list().GetRowCount(), lists.GetActivePortCount() + lists.GetNoListenPortCount());
  EXPECT_EQ(page->network_list().GetRowType(RowOf(*page, *active)), LumivaneNetworkListCtrl::ActiveInterface);
  EXPECT_EQ(page->network_list().GetSelectedInterface()->GetText(), "0.0.0.0:0") << "none selected";

  // Disable from the row's menu: the interface is kept from listening, as the node reads back.
  page->network_list().SetFocusedRow(RowOf(*page, *active));
  page->OnContextMenuCommand(LumivaneNetworkListCtrl::kDisableCommand);
  ASSERT_TRUE(controller_.RefreshPorts(host_));
  EXPECT_TRUE(connection_->GetNetworkInterfaces()->HasNoListenPort(*active)) << active->GetText();
  // The refresh changed the connection's lists, and this brings the page's rows in line with them.
  // The row is looked up again afterwards because its position may differ.
  page->UpdateItem({});
  ASSERT_GE(RowOf(*page, *active), 0);
  EXPECT_EQ(page->network_list().GetRowType(RowOf(*page, *active)), LumivaneNetworkListCtrl::NoListenInterface);
  frame_->Resize(1320, 720);
  page->network_list().SetFocusedRow(RowOf(*page, *active));
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("server_pages", "server_configuration")));

  // Removing it, not in the listen list, asks whether to stop listening on it.
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kNo));
  page->network_list().SetFocusedRow(RowOf(*page, *active));
  // The answer is No, so the interface stays excluded and the Enable step below still has
  // something to undo.
  page->ExecuteCommand(Page::kRemoveInterface);
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content,
            "Do you want to stop listening on Network Interface " + active->GetText() + "?");

  // Enable from the menu takes it back.
  page->network_list().SetFocusedRow(RowOf(*page, *active));
  page->OnContextMenuCommand(LumivaneNetworkListCtrl::kEnableCommand);
  ASSERT_TRUE(controller_.RefreshPorts(host_));
  EXPECT_FALSE(connection_->GetNetworkInterfaces()->HasNoListenPort(*active));

}

TEST_F(ServerConfigurationOverNode, ISNSServersAreAddedModifiedAndRemovedAndReadBack) {
  Page* page = ShowTab<Page>(Page::kPageId);
  ASSERT_NE(page, nullptr);
  page->SelectTask(Page::kISNSTask);
  EXPECT_EQ(page->ShownActions(), (std::vector<unsigned>{Page::kRemoveISNSServer, Page::kModifyISNSServer,
                                                         Page::kAddISNSServer}));
  script_.AnswerDialog([](ui::Dialog& dialog) {
    dialog.SetDlgItemText(iSNSParametersDialog::kAddressEdit, "isns.lab");
    dialog.SetDlgItemText(iSNSParametersDialog::kPortEdit, "3205");
    dialog.PressButton(ui::id::kOk);
  });
  page->ExecuteCommand(Page::kAddISNSServer);
  EXPECT_EQ(ISNSTexts(), (std::vector<std::string>{"isns.lab:3205"}));
  // The row must exist before the next step clicks it.
  ASSERT_EQ(page->isns_list().GetItemCount(), 1);

  page->isns_list().ClickRow(0);
  script_.AnswerDialog([](ui::Dialog& dialog) {
    // Only the port is typed. The expected isns.lab:3206 therefore also shows that the dialog
    // opened with the chosen server's address and kept it.
    dialog.SetDlgItemText(iSNSParametersDialog::kPortEdit, "3206");
    dialog.PressButton(ui::id::kOk);
  });
  page->ExecuteCommand(Page::kModifyISNSServer);
  EXPECT_EQ(ISNSTexts(), (std::vector<std::string>{"isns.lab:3206"}));

  // The row is clicked again because the modification may have refilled the list, and the removal
  // acts on the chosen row.
  page->isns_list().ClickRow(0);
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
  page->ExecuteCommand(Page::kRemoveISNSServer);
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content, "Do you want to remove iSNS Server isns.lab:3206?");
  EXPECT_TRUE(ISNSTexts().empty());
  EXPECT_EQ(page->isns_list().GetItemCount(), 0);
}

TEST_F(ServerConfigurationOverNode, AnEventRuleAddedThroughItsDialogIsReadBackAndTheOptionsSheetOpens) {
  // The set-up does not read the event rules, so they are fetched here before the page shows them.
  ASSERT_TRUE(controller_.RefreshEventRules(host_));
  Page* page = ShowTab<Page>(Page::kPageId);
  ASSERT_NE(page, nullptr);
  page->SelectTask(Page::kEventRulesTask);
  EXPECT_EQ(page->ShownActions(), (std::vector<unsigned>{Page::kAddEventRule})) << "no rule yet";
  script_.AnswerDialog([](ui::Dialog& shown) {
    // The cast is unchecked and relies on the add command opening this very dialog.
    EventRuleActionDialog& action = static_cast<EventRuleDescriptorDialog&>(shown).action_page();
    const std::vector<std::string> values = {"ops@local", "san@local", "Node events", "127.0.0.1", "2525"};
    const std::vector<ui::PropertyItem*> rows = action.Rows();
    // Values go to the property rows by position, so their order must follow the action's rows.
    // The third, "Node events", is the one read back below as the property "subj".
    for (size_t i = 0; i < rows.size() && i < values.size(); ++i) rows[i]->SetValue(values[i]);
    shown.PressButton(ui::id::kOk);
    // A result still at zero means OK did not close the dialog. Cancelling it then lets the
    // command return, and the test fails on the rule count rather than hanging.
    if (shown.result() == 0) shown.EndDialog(ui::id::kCancel);
  });
  page->ExecuteCommand(Page::kAddEventRule);
  ASSERT_EQ(connection_->GetEventRules()->GetCount(), 1) << "read back with the node's rule list";
  EXPECT_EQ(connection_->GetEventRules()->GetRule(0)->GetAction()->GetPlugin()->GetPropertyValue("subj"), "Node events");
  EXPECT_EQ(page->event_rules().records().GetCount(), 1);
  EXPECT_EQ(page->ShownActions(), (std::vector<unsigned>{Page::kAddEventRule, Page::kModifyEventRule,
                                                         Page::kRemoveEventRule}));

  page->SelectTask(Page::kAdvancedTask);
  bool sheet = false;
  script_.AnswerDialog([&sheet](ui::Dialog& shown) {
    // A checked cast here, so a different dialog leaves the flag false and is still closed by the
    // next line.
    sheet = dynamic_cast<ServerOptionsDialog*>(&shown) != nullptr;
    shown.EndDialog(ui::id::kCancel);
  });
  page->ExecuteCommand(Page::kModifyAdvanced);
  EXPECT_TRUE(sheet);
}

TEST_F(ServerConfigurationOverNode, TheBootTaskShowsTheNodesSubnetsRangesAndReservationsAndTellsAnUnavailableServer) {
  // 192.168.1.1/24 with a range from .100 to .200 and a reservation of .10, host order.
  ASSERT_TRUE(SendBootCommand("CreateSubnetwork", {{"name", "lab"}, {"gateway", "3232235777"}}));
  // The gateway number ties the range to its subnet, which is why the subnet is created first. The
  // bounds are offsets from it: 3232235876 is 99 above the gateway's .1, giving .100, and
  // 3232235976 is 199 above, giving .200.
  ASSERT_TRUE(SendBootCommand("CreateIpRange", {{"gateway", "3232235777"}, {"lower", "3232235876"},
                                                {"upper", "3232235976"}, {"permission", "1"}}));
  // 3232235786 is 9 above the gateway, giving .10, which lies outside the range. The hardware
  // address is sent in lower case and expected in upper case in the pane.
  ASSERT_TRUE(SendBootCommand("CreateStaticHost", {{"gateway", "3232235777"}, {"name", "lab-pc"},
                                                   {"ipaddr", "3232235786"}, {"hwaddr", "00:0c:29:ab:cd:ef"}}));
  Page* page = ShowTab<Page>(Page::kPageId);
  ASSERT_NE(page, nullptr);
  frame_->Resize(1320, 760);
  // Lets the resize and its layout finish, so that the link's centre computed below is where the
  // click lands.
  ui::ProcessPendingMessages();
  ui::markup::Element* link =
      pane_testing::FindText(page->server_tasks().GetMarkupElement(), "Hyperlink", "iSCSI Boot Configuration");
  ASSERT_NE(link, nullptr);
  ui::testing::Click(page->server_tasks(), pane_testing::LinkCentreOf(*link));
  ASSERT_EQ(page->selected_task(), Page::kISCSIBootTask);
  CiSCSIBootPage& boot = page->iscsi_boot();
  EXPECT_EQ(page->shown_control(), &boot);
  ASSERT_TRUE(boot.IsVisible());
  EXPECT_FALSE(page->info_bar().IsVisible());
  EXPECT_EQ(Column(boot.subnets(), 0), (std::vector<std::string>{"Server", "lab"}));
  // Row 0 is the "Server" entry, so row 1 is "lab". Selecting it is what makes the other two panes
  // show that subnet's range and reservation.
  boot.subnets().list().SelectRow(1);
  EXPECT_EQ(Column(boot.ranges(), 1), (std::vector<std::string>{"192.168.1.100"}));
  EXPECT_EQ(Column(boot.hosts(), 2), (std::vector<std::string>{"00:0C:29:AB:CD:EF"}));
  // Laid out below the header, as wide as the page's right column.
  EXPECT_EQ(boot.GetRect().top, page->header().GetRect().bottom);
  EXPECT_GE(boot.GetRect().Width(), 630);
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("server_pages", "server_boot_configuration")));

  // A refresh of a server that is no longer connected keeps the task and tells why in the bar,
  // with the panes moved below it.
  GetConnectionsStorage().SetConnectionState(host_, Connection::kNotConnected, "", "");
  // Only the console's record of the connection was changed, while the node still runs. The page
  // learns of it through this update.
  page->UpdateItem({});
  EXPECT_EQ(page->selected_task(), Page::kISCSIBootTask);
  ASSERT_TRUE(page->info_bar().IsVisible());
  EXPECT_EQ(page->info_bar().title(), "iSCSI Boot Functionality is not available, cannot retrieve DHCP Server Configuration");
  EXPECT_GE(boot.GetRect().top, page->info_bar().GetRect().bottom);

  // Another task hides the boot panes and the bar with them.
  page->SelectTask(Page::kManagementInterfaceTask);
  EXPECT_FALSE(boot.IsVisible());
  EXPECT_FALSE(page->info_bar().IsVisible());
}

TEST_F(ServerConfigurationOverNode, TheEventsTabListsWhatTheNodeRecorded) {
  // Adding a disk and then removing it gives the node something to record under a name the test
  // can search for.
  ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "events-disk", "C:\\events-disk.img", 8));
  CLVResponse removal;
  LVCommandBuilder remove("remove");
  remove.AddParam("deviceID", "events-disk");
  remove.AddParam("force", "yes");
  ASSERT_EQ(LumivaneFacade::SendCommand(host_, &removal, remove.GetXml(), 40), 0);
  ASSERT_TRUE(removal.IsOK()) << removal.GetDescription();
  HostEventsPage* page = ShowTab<HostEventsPage>(HostEventsPage::kPageId);
  ASSERT_NE(page, nullptr);
  // The set-up loaded the events before the disk existed, so the page has to read them again.
  page->OnRefresh();
  std::string descriptions;
  for (int row = 0; row < page->list().GetRowCount(); ++row) {
    // The separator keeps the name from matching across two neighbouring rows, and the joined text
    // is printed if the search fails.
    descriptions.append(page->list().GetCellLook(row, 4).text).append("|");
  }
  EXPECT_NE(descriptions.find("events-disk"), std::string::npos) << descriptions;
}

}  // namespace
