// The server's CHAP-permissions and access-rights tabs, the servers root page, the target page
// below a server's targets list and a targets group's page in the main window over a real
// node, dialogs answered by script and every change read back from the node: permissions
// added, edited and deleted; rules added, modified, arranged and removed, the default rule
// opened in its own mode and left alone on Cancel; a real libiscsi session shown, banned and
// refused afterwards; targets added to a group, moved out of it and removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/controller/snapin_item.h"
#include "console/controller/snapins_storage.h"
#include "console/model/acl_rule.h"
#include "console/model/acl_rules.h"
#include "console/model/connections_groups_manager.h"
#include "console/model/group.h"
#include "console/model/initiator.h"
#include "console/model/target.h"
#include "console/model/testing/image_file_device.h"
#include "console/pages/access_rules/acl_rule_descriptor_dialog.h"
#include "console/pages/access_rules/acl_rule_properties_dialog.h"
#include "console/pages/access_rules/acl_rules_order_dialog.h"
#include "console/pages/permissions/permission_dialog.h"
#include "console/pages/server/targets_access_rights_page.h"
#include "console/pages/server/targets_authentication_page.h"
#include "console/pages/storage/lumivane_root_general_page.h"
#include "console/pages/storage/target/target_view_page.h"
#include "console/pages/storage/target/targets_list_page.h"
#include "console/pages/storage/targets_group_view_page.h"
#include "console/services/log_manager.h"
#include "console/shell/panes/tests/pane_test_support.h"
#include "console/shell/server_addition.h"
#include "console/shell/tests/e2e/main_window_with_wizards.h"
#include "console/tree/snapin_target.h"
#include "console/wizards/controls/wizard_control_input_target_name.h"
#include "console/wizards/pages/wizard_page_generic.h"
#include "console/wizards/sheet/wizard_form_template.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/storage_service/e2e/tests/iscsi_session.h"
#include "platform/ui/app/ui_thread.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/report/report_notifications.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/mouse.h"
#include "platform/ui/testing/pump.h"
#include "platform/ui/testing/screenshot.h"

namespace {

// The target made in SetUp for each test. It shares its prefix with the names the tests make
// themselves, so a test must pick another suffix for a target of its own.
constexpr char kTabsTarget[] = "iqn.2026-12.local.lumivane:tabs-target";
// The name used both for the session that gets banned and for the login tried afterwards. The two
// must be the same, or the refused login would say nothing about the ban.
constexpr char kTabsInitiator[] = "iqn.2026-12.local.lumivane:tabs-initiator";

// Starts each test from a node that holds one image-file device on one target, with the
// controller's model and the tree already showing them. Tests act through pages and dialogs and
// then ask the node itself through the Node... helpers. Modal dialogs run inside the call that
// opens them, so their answers are queued in script_ before that call.
class ServerPagesOnNode : public MainWindowWithWizards {
 protected:
  // The base's SetUp comes first, because the node address host_ and the connected controller used
  // below are ready only after it. A failed ASSERT here keeps gtest from running the test's body.
  void SetUp() override {
    MainWindowWithWizards::SetUp();
    // The device must exist before AddDeviceToTarget can name it.
    ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "tabsdisk1", "C:\\tabsdisk1.img", 1));
    CLVResponse response;
    // The alias carries markup characters on purpose: the target page's header is later expected
    // to show it escaped, as "Tabs &lt;disk&gt; &amp; co".
    ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, kTabsTarget, "Tabs <disk> & co", false, "", 0), 0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
    ASSERT_EQ(LumivaneFacade::AddDeviceToTarget(host_, &response, kTabsTarget, "tabsdisk1", 0), 0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
    // The target was made by direct facade calls, past the controller, so its model is read again
    // from the node here and the tree is rebuilt from the model last.
    ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
    ASSERT_TRUE(controller_.RefreshPermissions(host_));
    ASSERT_TRUE(controller_.RefreshACL(host_));
    controller_.UpdateHostInTree(host_);
  }
  // Brings up one tab of the server's row. The cast gives null when the details view shows a page
  // of another type, so callers assert the result before they use it.
  template <class Page>
  Page* ServerPage(int pageId) {
    Select(host_.GetValueText(), SnapinItem::kServer);
    return dynamic_cast<Page*>(frame_->GetDetailsView()->SelectPage(pageId).Get());
  }
  // Selects the first row of `kind` in the tree.
  void SelectKind(int kind) {
    // The row count covers visible rows only, so everything is expanded first; otherwise a row
    // below a collapsed parent would not be found.
    LVConsoleTreeCtrl& tree = Tree().tree_control();
    tree.ExpandAll(true);
    for (int row = 0; row < tree.GetRowCount(); ++row) {
      if (static_cast<LVConsoleTreeCtrlRecord*>(tree.GetRow(row)->record)->kind() == kind) {
        tree.SetFocusedRow(row);
        return;
      }
    }
    // ADD_FAILURE marks the test as failed but does not stop it, so the caller carries on with the
    // former selection.
    ADD_FAILURE() << "no row of kind " << kind;
  }
  // Returns the node's reply as raw XML, which tests search for names. The check is an EXPECT
  // because gtest's ASSERT macros need a function that returns void.
  std::string NodePermissions() {
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::GetListPermissions(host_, &response, 0), 0);
    return response.GetXmlText();
  }
  // The rules' names as the node lists them, and its default action.
  std::vector<std::string> NodeRules(int* defaultAction = nullptr) {
    // The rules and the default action come from two separate commands, and one ACLRules object
    // reads both replies. The default rule is not among the names returned, so three added rules
    // give three names although the tab lists four rows.
    CLVResponse rules;
    CLVResponse policy;
    EXPECT_EQ(LumivaneFacade::GetACL(host_, &rules, 0), 0);
    EXPECT_EQ(LumivaneFacade::GetDefaultACLPolicy(host_, &policy), 0);
    ACLRules read;
    read.LoadFromReply(rules.GetXmlText());
    read.LoadDefaultFromReply(policy.GetXmlText());
    // Without a default rule in the reply the caller's variable keeps its value. Callers therefore
    // start from numbers that are no action, and different ones for two reads that are compared.
    if (defaultAction != nullptr && read.GetDefaultRule().Get() != nullptr) *defaultAction = read.GetDefaultRule()->GetAction();
    // The names keep the order of the node's reply, which is what the test of arranging rules
    // compares.
    std::vector<std::string> names;
    for (int i = 0; i < read.GetCount(); ++i) names.push_back(read.GetRule(i)->GetName());
    return names;
  }
  // Queues the answer for the next permission dialog, for adding as well as editing. Name and
  // secret are captured by value because the lambda runs later, when the caller's temporaries are
  // gone.
  void AnswerPermission(const std::string& name, const std::string& secret,
                        ui::testing::RunComes comes = ui::testing::RunComes::kSurely) {
    script_.AnswerDialog([name, secret](ui::Dialog& shown) {
      shown.SetDlgItemText(PermissionDialog::kEditLocalName, name);
      shown.SetDlgItemText(PermissionDialog::kEditLocalSecret, secret);
      shown.SetDlgItemText(PermissionDialog::kEditLocalConfirm, secret);
      shown.PressButton(ui::id::kOk);
      // If the dialog did not accept the input, OK leaves it open with result 0. Ending it with
      // Cancel lets the modal call return, so the test fails on its checks instead of hanging.
      if (shown.IsCreated() && shown.result() == 0) shown.EndDialog(ui::id::kCancel);
    }, comes);
  }
  // The rule dialog's answer: `name` and one source address, then OK.
  void AnswerRule(const std::string& name, const std::string& address) {
    // This answer queues further answers, so it captures the fixture. The cast below is unchecked:
    // queue it only right before a command that opens the rule dialog.
    script_.AnswerDialog([this, name, address](ui::Dialog& shown) {
      using Page = ACLRuleDescriptorsPropertiesDialog;
      auto& dialog = static_cast<ACLRulePropertiesDialog&>(shown);
      dialog.SetDlgItemText(ACLRulePropertiesDialog::kName, name);
      // The Add button on the sources page opens a menu and then an entry dialog, both within the
      // PressButton call below. Their answers must therefore be queued first, in this order.
      script_.AnswerMenu(Page::kAddIpAddress);
      script_.AnswerDialog([address](ui::Dialog& entry) {
        // The entry dialog itself tells which field takes the input, so the address goes to the
        // field for the kind chosen in the menu.
        entry.SetDlgItemText(static_cast<ACLRuleDescriptorDialog&>(entry).GetInputId(), address);
        entry.PressButton(ui::id::kOk);
      });
      dialog.GetTabs().SetCurSel(Page::kSources);
      dialog.GetPage(Page::kSources).PressButton(Page::kAdd);
      dialog.PressButton(ui::id::kOk);
    });
  }
  // Tries a login in a session of its own, apart from the one a test may hold open. Any failure
  // gives false and the error text is dropped, so a false result means something only where the
  // same login worked before.
  bool LogsIn(const char* initiator) {
    storage_service::e2e::IscsiSession session;
    std::string error;
    return session.Connect(node_->iscsi_port(), kTabsTarget, initiator, &error);
  }

  // One script serves the whole test, so its records of shown dialogs and menus add up. A later
  // check has to compare with an earlier count or look at the last entry. As a member it exists
  // before SetUp runs.
  ui::testing::ModalScript script_;
};

TEST_F(ServerPagesOnNode, CHAPPermissionsAreAddedEditedAndDeletedThroughTheTab) {
  // The console's log, with its trace, while the tab sends secrets: none of them reaches it.
  os::testing::TempFolder logs;
  // The log manager is shared by the whole process, so the trace switched on here has to be
  // switched off again at the end of the test.
  GetLogManager().SetTraceEnabled(true);
  GetLogManager().Open("lvconsolelog.log", logs.path() + "/", false);
  auto* page = ServerPage<TargetsAuthenticationPage>(TargetsAuthenticationPage::kPageId);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->IsPageHidden());
  // SetUp adds no permission, so the list starts empty and the single row expected below can only
  // be the one added here.
  EXPECT_EQ(page->list().GetRowCount(), 0);
  AnswerPermission("tab-chap", "tabsecret1234");
  page->OnContextMenuCommand(PermissionsListCtrl::kAddPermissionCommand);
  EXPECT_NE(NodePermissions().find("tab-chap"), std::string::npos) << NodePermissions();
  ASSERT_EQ(page->list().GetRowCount(), 1) << "the tab read the node's permissions again";
  EXPECT_EQ(page->list().GetRow(0)->record->GetItem(0)->text, "tab-chap");
  // Passes when no character other than an asterisk is found, whatever the length of the mask.
  EXPECT_EQ(page->list().GetRow(0)->record->GetItem(1)->text.find_first_not_of('*'), std::string::npos)
      << "the secret only masked";
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("server_pages", "chap_permissions")));

  // The edit command works on the selected row.
  page->list().SelectRow(0);
  AnswerPermission("tab-chap-two", "tabsecret5678");
  page->OnContextMenuCommand(PermissionsListCtrl::kEditPermissionCommand);
  std::string listed = NodePermissions();
  EXPECT_NE(listed.find("tab-chap-two"), std::string::npos) << listed;
  // The new name "tab-chap-two" contains the old one, so a plain search for "tab-chap" would still
  // match. With the "<" of the closing tag appended, only the exact old name matches.
  EXPECT_EQ(listed.find("tab-chap<"), std::string::npos) << "the edited one replaced: " << listed;
  ASSERT_EQ(page->list().GetRowCount(), 1);
  EXPECT_EQ(page->list().GetRow(0)->record->GetItem(0)->text, "tab-chap-two");

  // The list was filled again after the edit, so the row is selected anew.
  page->list().SelectRow(0);
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
  page->OnContextMenuCommand(PermissionsListCtrl::kDeletePermissionCommand);
  // Here the bare prefix is the right search, because it would match the old name as well as the
  // new one.
  EXPECT_EQ(NodePermissions().find("tab-chap"), std::string::npos) << NodePermissions();
  EXPECT_EQ(page->list().GetRowCount(), 0);
  EXPECT_EQ(script_.unanswered(), 0);
  // The log is stopped before it is read, so that the file is complete when its contents are
  // searched.
  GetLogManager().Stop();
  GetLogManager().SetTraceEnabled(false);
  std::ifstream file(logs.path() + "/lvconsolelog.log");
  const std::string logged((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Shows first that the commands did reach the log. Without this, an empty file would pass the
  // two checks for the secrets below.
  EXPECT_NE(logged.find("permission -cmd:add"), std::string::npos) << "the commands were traced: " << logged.size();
  EXPECT_EQ(logged.find("tabsecret1234"), std::string::npos);
  EXPECT_EQ(logged.find("tabsecret5678"), std::string::npos);
}

TEST_F(ServerPagesOnNode, AccessRulesAreAddedModifiedArrangedAndRemovedThroughTheTab) {
  auto* page = ServerPage<TargetsAccessRightsPage>(TargetsAccessRightsPage::kPageId);
  ASSERT_NE(page, nullptr);
  // The rules differ in name only. They are added one at a time, each with its own answer, so the
  // node's order is the order of adding.
  for (const char* name : {"tab-a", "tab-b", "tab-c"}) {
    AnswerRule(name, "127.0.0.2");
    page->OnContextMenuCommand(AccessRightsListCtrl::kAddRuleCommand);
  }
  EXPECT_EQ(NodeRules(), (std::vector<std::string>{"tab-a", "tab-b", "tab-c"}));
  ASSERT_EQ(page->list().GetRowCount(), 4) << "three rules and the default rule";

  // Row 0 is "tab-a". Only its name is changed in the dialog, and the comparison below also shows
  // that the rule keeps its place.
  page->list().SetFocusedRow(0);
  script_.AnswerDialog([](ui::Dialog& shown) {
    EXPECT_EQ(shown.GetText(), "Modify Rule");
    shown.SetDlgItemText(ACLRulePropertiesDialog::kName, "tab-a2");
    shown.PressButton(ui::id::kOk);
  });
  page->OnContextMenuCommand(AccessRightsListCtrl::kModifyRuleCommand);
  EXPECT_EQ(NodeRules(), (std::vector<std::string>{"tab-a2", "tab-b", "tab-c"}));

  // The default rule opens in its own mode (its name cannot change); Cancel changes nothing.
  int before = -1;
  // Reads the default action for later comparison; the returned names are not needed here.
  NodeRules(&before);
  // Rows 0 to 2 are the added rules, so row 3 is the default rule.
  page->list().SetFocusedRow(3);
  bool nameLocked = false;
  script_.AnswerDialog([&](ui::Dialog& shown) {
    nameLocked = !shown.GetDlgItem(ACLRulePropertiesDialog::kName)->IsEnabled();
    // Sets Allow to the opposite of the node's present action: unchecked if the default allows,
    // checked if it does not. Cancel then has a real change to discard.
    shown.CheckDlgButton(ACLRulePropertiesDialog::kAllow, before == ACLRule::kAllow ? 0 : 1);
    shown.PressButton(ui::id::kCancel);
  });
  page->OnContextMenuCommand(AccessRightsListCtrl::kModifyRuleCommand);
  EXPECT_TRUE(nameLocked) << "mode 2";
  // Starts from another value than "before" (-2 against -1), so two reads that found no default
  // rule would not compare as equal.
  int after = -2;
  EXPECT_EQ(NodeRules(&after), (std::vector<std::string>{"tab-a2", "tab-b", "tab-c"}));
  EXPECT_EQ(after, before);
  // The node alone would not show everything: the dialog could have changed the rule object that
  // the list holds without sending it.
  EXPECT_EQ(page->list().GetDefaultRule()->GetAction(), before) << "the shown rule untouched";
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("server_pages", "access_rights")));

  script_.AnswerDialog([](ui::Dialog& shown) {
    ui::ListView* list = shown.GetControl<ui::ListView>(ACLRulesOrderDialog::kList);
    ASSERT_NE(list, nullptr);
    // Row 2 is "tab-c". Two presses of Up take the order a2, b, c through a2, c, b to c, a2, b.
    // That works only if the selection moves along with the rule.
    list->ClickRow(2);
    shown.PressButton(ACLRulesOrderDialog::kUp);
    shown.PressButton(ACLRulesOrderDialog::kUp);
    shown.PressButton(ui::id::kOk);
  });
  page->OnContextMenuCommand(AccessRightsListCtrl::kArrangeRulesCommand);
  EXPECT_EQ(NodeRules(), (std::vector<std::string>{"tab-c", "tab-a2", "tab-b"}));
  EXPECT_EQ(page->list().GetRow(0)->record->GetItem(AccessRightsListCtrl::kNameColumn)->text, "tab-c");

  page->list().SetMultipleSelection(true);
  page->list().ClearSelection();
  // Selects rows 0 to 2 and leaves out row 3, the default rule. The question must then speak of 3
  // rules, and one row must remain.
  for (int row = 0; row < 3; ++row) page->list().SelectRow(row, true);
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
  page->OnContextMenuCommand(AccessRightsListCtrl::kRemoveRuleCommand);
  ASSERT_FALSE(script_.task_dialogs_shown().empty());
  EXPECT_EQ(script_.task_dialogs_shown().back().content, "Do you want to remove 3 Rules?");
  EXPECT_TRUE(NodeRules().empty());
  EXPECT_EQ(page->list().GetRowCount(), 1) << "the default rule alone";
  EXPECT_EQ(script_.unanswered(), 0);
}

TEST_F(ServerPagesOnNode, TheRootPagesLinkOpensTheAddServerDialog) {
  // The link on the page only asks the controller to add servers; this callback supplies the
  // dialog it opens.
  controller_.SetServerAddition([this] { AddServersWithDialog(controller_, frame_.get()); });
  // The root row is found by its kind, so the test does not depend on its caption.
  SelectKind(SnapinItem::kServersRoot);
  auto* page = dynamic_cast<LumivaneRootGeneralPage*>(frame_->GetDetailsView()->GetCurrentPage().Get());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->tasks().GetActionsCount(), 1);
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("server_pages", "console_root")));
  // Cancelled at once: the test is about the link opening the dialog, and no server is added.
  script_.AnswerDialog([](ui::Dialog& shown) { shown.EndDialog(ui::id::kCancel); });
  ui::markup::Element* link = pane_testing::FindText(page->tasks().GetMarkupElement(), "Hyperlink", "Add Server");
  ASSERT_NE(link, nullptr);
  // Clicks the link at its place in the laid-out markup, so the mouse handling of the task list is
  // covered too.
  ui::testing::Click(page->tasks(), pane_testing::LinkCentreOf(*link));
  EXPECT_EQ(script_.dialogs_shown(), std::vector<int>{291}) << "the add-server dialog";
  // The callback captures the fixture, so it is taken out before the fixture goes away.
  controller_.SetServerAddition({});
}

TEST_F(ServerPagesOnNode, TheTargetBelowTheTargetsListShowsASessionAndBansIt) {
  // Shows the targets list directly from a new item, without a row selected in the tree.
  frame_->GetDetailsView()->SelectItem(GetSnapinsStorage().CreateTargetsItem(connection_), {}, false);
  auto* list = dynamic_cast<TargetsListPage*>(frame_->GetDetailsView()->GetCurrentPage().Get());
  ASSERT_NE(list, nullptr);
  // The node's demo target and this one, in the folder's columns (alias, IQN, ...).
  ASSERT_EQ(list->list().GetRowCount(), 2);
  for (int row = 0; row < list->list().GetRowCount(); ++row) {
    // Column 1 holds the IQN. Focusing the row makes the embedded page below the list show this
    // target.
    if (list->list().GetRow(row)->record->GetItem(1)->text == kTabsTarget) list->list().SetFocusedRow(row);
  }
  // No target row is selected in the tree here, so the details view has to supply the target from
  // the list.
  const SharedPtr<SnapinItem> selected = frame_->GetDetailsView()->GetSelectedTargetItem();
  ASSERT_NE(selected.Get(), nullptr) << "the Target menu's removal has one";
  EXPECT_EQ(selected->GetTarget()->GetName(), kTabsTarget);
  TargetViewPage& page = list->embedded_page();
  EXPECT_NE(page.header().GetMarkupText().find("[ Tabs &lt;disk&gt; &amp; co ]"), std::string::npos)
      << page.header().GetMarkupText();
  EXPECT_EQ(page.devices_page().GetDevicesList().GetRowCount(), 1);

  storage_service::e2e::IscsiSession session;
  std::string error;
  // This session stays open until after the ban, because the ban is expected to end it and not
  // just to stop new logins.
  ASSERT_TRUE(session.Connect(node_->iscsi_port(), kTabsTarget, kTabsInitiator, &error)) << error;
  // The login took place behind the console's back. The statistic is fetched into the model first,
  // and then the page is updated from the model.
  ASSERT_TRUE(controller_.RefreshTargetStatistic(host_, *connection_->FindTarget(kTabsTarget)));
  list->UpdateItem({});
  ASSERT_EQ(page.initiators().GetRowCount(), 1);
  EXPECT_EQ(page.tabs().GetItemText(TargetViewPage::kInitiatorsTab), "iSCSI Sessions (1)");
  page.tabs().SetCurSel(TargetViewPage::kInitiatorsTab);
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("storage_pages", "embedded_target")));

  // The right click below opens the menu and runs the chosen command before it returns, so the
  // choice is queued ahead of it.
  script_.AnswerMenu(InitiatorsListCtrl::kBanCommand);
  const ui::Rect row = page.initiators().GetRowRect(0);
  // The point lies 20 pixels into the row and at half its height, so it hits the row whatever the
  // row height is.
  ui::testing::Click(page.initiators(), {row.left + 20, row.top + row.Height() / 2}, ui::testing::MouseButton::kRight);
  ASSERT_EQ(script_.menus_shown().size(), 1u);
  const std::vector<std::string> rules = NodeRules();
  EXPECT_NE(std::find(rules.begin(), rules.end(), "Ban initiator"), rules.end());
  std::vector<uint8_t> block;
  // Reading the first 512 bytes must fail on the session that was open before the ban.
  EXPECT_FALSE(session.Read(0, 512, &block)) << "the node ended the session";
  EXPECT_FALSE(LogsIn(kTabsInitiator)) << "the banned initiator's new login";
  // The caption carries a count only while there are sessions: "iSCSI Sessions (1)" before the
  // ban, no number now.
  EXPECT_EQ(page.tabs().GetItemText(TargetViewPage::kInitiatorsTab), "iSCSI Sessions") << "the tabs reloaded";
  EXPECT_EQ(page.initiators().GetRowCount(), 0);
}

TEST_F(ServerPagesOnNode, TheGroupPageAddsMovesAndRemovesTargets) {
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  const std::string key = host_.GetValueText();
  ASSERT_TRUE(groups.AddTargetGroup(key, "lab", ""));
  const SharedPtr<Group> lab = groups.GetTargetGroup(key, "lab");
  ASSERT_TRUE(groups.MoveTargetToGroup(key, lab, kTabsTarget));
  controller_.UpdateHostInTree(host_);
  Select("lab", SnapinItem::kTargetGroup);
  auto* page = dynamic_cast<TargetsGroupViewPage*>(frame_->GetDetailsView()->GetCurrentPage().Get());
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->list().GetRowCount(), 1);

  // Add Target from a target's menu: the new target joins the group.
  std::string added;
  // Captures by reference, which holds because the wizard runs inside RunTargetCommand below,
  // while "added" is still alive.
  script_.AnswerDialog([&](ui::Dialog& dialog) {
    auto& sheet = dynamic_cast<WizardFormTemplate&>(dialog);
    auto* first = dynamic_cast<WizardPageGeneric*>(sheet.GetPage(0));
    ASSERT_NE(first, nullptr);
    // The page's controls are usable only after its layout, which needs messages to be processed,
    // so the script pumps until that is done.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return first->IsLaidOut(); }));
    auto* name = dynamic_cast<WizardControlInputTargetName*>(first->FindControl("targetName").Get());
    ASSERT_NE(name, nullptr);
    // The alias is entered before the name is read, so "added" holds the name that the wizard will
    // really use.
    name->GetAliasBox()->GetControlWindow()->SetText("Lab 2");
    added = name->GetControlWindow()->GetText();
    sheet.PressButton(ui::psbtn::kNext);
    // Finish as the sole button marks the end of the work started by Next. Pressing it earlier
    // would not test a completed creation.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return sheet.wizard_buttons() == ui::pswizb::kFinish; }));
    sheet.PressButton(ui::psbtn::kFinish);
  });
  page->list().SelectRow(0);
  page->RunTargetCommand(SnapinTarget::kAddEmptyTargetCommand);
  // A failed ASSERT inside the lambda leaves only the lambda. An empty name means the script did
  // not get that far, and the test stops here.
  ASSERT_FALSE(added.empty());
  EXPECT_NE(connection_->FindTarget(added).Get(), nullptr) << "made on the node";
  EXPECT_TRUE(groups.IsTargetInGroup(key, lab, added)) << "in the page's group";
  // Creating the target changed the tree, so the group is selected again and the page fetched anew
  // instead of using the old pointer.
  Select("lab", SnapinItem::kTargetGroup);
  page = dynamic_cast<TargetsGroupViewPage*>(frame_->GetDetailsView()->GetCurrentPage().Get());
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->list().GetRowCount(), 2);
  ui::ProcessPendingMessages();
  EXPECT_TRUE(ui::testing::SaveScreenshot(*frame_, ui::testing::ScreenshotPath("storage_pages", "targets_group")));

  // Both rows' Remove Target goes to the controller at once: its one question for two targets.
  page->list().SelectRow(0);
  // The second argument adds the row to the selection; without it row 1 would replace row 0.
  page->list().SelectRow(1, true);
  script_.AnswerMenu(SnapinTarget::kRemoveCommand);
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kNo));
  const ui::Rect second = page->list().GetRowRect(1);
  ui::testing::Click(page->list(), {second.left + 40, second.top + second.Height() / 2}, ui::testing::MouseButton::kRight);
  // The only task dialog so far in this test, so both targets were put into one question and the
  // creation before it asked nothing.
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_NE(script_.task_dialogs_shown()[0].content.find("remove 2 Targets"), std::string::npos)
      << script_.task_dialogs_shown()[0].content;
  EXPECT_NE(connection_->FindTarget(added).Get(), nullptr) << "No removes nothing";

  // A double click selects the target's row in the tree.
  const ui::Rect top = page->list().GetRowRect(0);
  page->list().Notify(ui::rn::kDoubleClick, 0, 0, {top.left + 40, top.top + top.Height() / 2});
  const SharedPtr<SnapinItem> chosen = Tree().GetSelectedItem();
  ASSERT_NE(chosen.Get(), nullptr);
  EXPECT_EQ(chosen->GetKind(), SnapinItem::kTarget);
  ASSERT_NE(chosen->GetTarget().Get(), nullptr);
  EXPECT_EQ(chosen->GetTarget()->GetName(), page->list().TargetOfRow(0)->GetName());
  // The double click moved the tree's selection to a target, so the group's page has to be brought
  // back.
  Select("lab", SnapinItem::kTargetGroup);
  page = dynamic_cast<TargetsGroupViewPage*>(frame_->GetDetailsView()->GetCurrentPage().Get());
  ASSERT_NE(page, nullptr);

  // Move the first target to the general group.
  page->list().ClearSelection();
  // The test does not assume how the two rows are sorted. If row 0 is not the fixture's target,
  // row 1 must be it.
  const int first = page->list().GetRow(0)->record->GetItem(0)->text == kTabsTarget ? 0 : 1;
  page->list().SelectRow(first);
  page->RunTargetCommand(SnapinTarget::kMoveToGeneralGroupCommand);
  EXPECT_FALSE(groups.IsTargetInGroup(key, lab, kTabsTarget)) << "moved out";
  // Updates the page explicitly before counting its rows; the next test covers the page refreshing
  // itself.
  page->UpdateItem(Tree().GetSelectedItem());
  ASSERT_EQ(page->list().GetRowCount(), 1);

  // Delete without a selection asks nothing; with the row selected it removes the target.
  const size_t asked = script_.task_dialogs_shown().size();
  page->list().ClearSelection();
  page->list().SetFocus();
  ui::testing::PressKey(page->list(), ui::testing::Key::kDelete);
  EXPECT_EQ(script_.task_dialogs_shown().size(), asked) << "no removal without a selection";
  // The fixture's target has left the group, so row 0 is now the one made by the wizard.
  page->list().SelectRow(0);
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
  ui::testing::PressKey(page->list(), ui::testing::Key::kDelete);
  ASSERT_EQ(script_.task_dialogs_shown().size(), asked + 1) << "one question for the removal";
  // Reads the targets from the node again, so that the two checks below speak of the node and not
  // just of the console's model.
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  EXPECT_EQ(connection_->FindTarget(added).Get(), nullptr) << "removed from the node";
  EXPECT_NE(connection_->FindTarget(kTabsTarget).Get(), nullptr) << "the moved target stays";
}

// The tree keeps the group selected when the page's own commands move a target out or remove
// one, so the page itself lists what is left.
TEST_F(ServerPagesOnNode, TheGroupPageListsWhatItsOwnMovesAndRemovalsLeave) {
  ConnectionsGroupsManager& groups = GetConnectionsGroupsManager();
  const std::string key = host_.GetValueText();
  CLVResponse response;
  const std::vector<std::string> names = {kTabsTarget, "iqn.2026-12.local.lumivane:lab-b", "iqn.2026-12.local.lumivane:lab-c"};
  // Starts at 1 because names[0] is the target that SetUp already made.
  for (std::size_t i = 1; i < names.size(); ++i) {
    ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, names[i], "lab target", false, "", 0), 0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  }
  ASSERT_TRUE(controller_.RefreshTargetsAndDevices(host_));
  controller_.UpdateHostInTree(host_);
  ASSERT_TRUE(groups.AddTargetGroup(key, "lab", ""));
  const SharedPtr<Group> lab = groups.GetTargetGroup(key, "lab");
  for (const std::string& name : names) ASSERT_TRUE(groups.MoveTargetToGroup(key, lab, name));
  // The groups were changed directly in their manager, so the tree needs an update before the
  // "lab" row can be selected.
  controller_.UpdateHostInTree(host_);
  Select("lab", SnapinItem::kTargetGroup);
  auto* page = dynamic_cast<TargetsGroupViewPage*>(frame_->GetDetailsView()->GetCurrentPage().Get());
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->list().GetRowCount(), 3);
  // Reads the rows anew at each call, so the same lambda serves before and after each change.
  const auto listed = [&] {
    std::vector<std::string> shown;
    for (int row = 0; row < page->list().GetRowCount(); ++row) shown.push_back(page->list().TargetOfRow(row)->GetName());
    return shown;
  };

  page->list().ClearSelection();
  page->list().SelectRow(0);
  const std::string moved = page->list().TargetOfRow(0)->GetName();
  page->RunTargetCommand(SnapinTarget::kMoveToGeneralGroupCommand);
  ASSERT_FALSE(groups.IsTargetInGroup(key, lab, moved));
  // Compares the page object itself. The pointer is used on below without being fetched again, so
  // the test must stop if another page has taken its place.
  ASSERT_EQ(frame_->GetDetailsView()->GetCurrentPage().Get(), page) << "the group stays shown";
  // Nothing selects the group again or calls UpdateItem between the command and this reading, so
  // the page must have updated its own list.
  std::vector<std::string> shown = listed();
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(std::find(shown.begin(), shown.end(), moved), shown.end()) << "the moved target is no longer listed";

  page->list().ClearSelection();
  page->list().SelectRow(0);
  const std::string removed = page->list().TargetOfRow(0)->GetName();
  page->list().SetFocus();
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes));
  ui::testing::PressKey(page->list(), ui::testing::Key::kDelete);
  // No refresh is requested here, so the removal itself must have taken the target out of the
  // connection's model.
  EXPECT_EQ(connection_->FindTarget(removed).Get(), nullptr) << "removed from the node";
  shown = listed();
  // Three targets, less the one moved and the one removed.
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(std::find(shown.begin(), shown.end(), removed), shown.end()) << "the removed target is no longer listed";
}

// The server's own permissions stand locked on a target's page: neither a double click, Enter
// nor Delete on their row changes them there (an edit from the target's page tied the
// server's permission to that target).
TEST_F(ServerPagesOnNode, TheEmbeddedPageLeavesTheServersOwnPermissionsAlone) {
  auto* tab = ServerPage<TargetsAuthenticationPage>(TargetsAuthenticationPage::kPageId);
  ASSERT_NE(tab, nullptr);
  AnswerPermission("server-wide", "serversecret12");
  tab->OnContextMenuCommand(PermissionsListCtrl::kAddPermissionCommand);
  // The whole reply is kept, so the comparison at the end notices any difference in it and not
  // just a changed name.
  const std::string before = NodePermissions();
  ASSERT_NE(before.find("server-wide"), std::string::npos) << before;
  frame_->GetDetailsView()->SelectItem(GetSnapinsStorage().CreateTargetsItem(connection_), {}, false);
  auto* list = dynamic_cast<TargetsListPage*>(frame_->GetDetailsView()->GetCurrentPage().Get());
  ASSERT_NE(list, nullptr);
  for (int row = 0; row < list->list().GetRowCount(); ++row) {
    if (list->list().GetRow(row)->record->GetItem(1)->text == kTabsTarget) list->list().SetFocusedRow(row);
  }
  TargetViewPage& page = list->embedded_page();
  page.tabs().SetCurSel(TargetViewPage::kPermissionsTab);
  PermissionsListCtrl& permissions = page.permissions();
  ASSERT_EQ(permissions.GetRowCount(), 1);
  permissions.SelectRow(0);
  // Makes sure the row is the server's own permission; with one tied to the target, the steps
  // below would test another case.
  ASSERT_TRUE(permissions.GetSelectedPermission()->IsServerWide());
  permissions.SelectRow(0);
  permissions.SetFocus();
  // Answers an edit or a removal would take, so that one that wrongly came changed the node.
  AnswerPermission("server-wide", "serversecret34", ui::testing::kMayNotCome);
  // Marked as allowed not to come, since the expected outcome is that neither this answer nor the
  // one before it is ever used.
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kYes), ui::testing::kMayNotCome);
  const ui::Rect row = permissions.GetRowRect(0);
  permissions.Notify(ui::rn::kDoubleClick, 0, 0, {row.left + 30, row.top + row.Height() / 2});
  ui::testing::PressKey(permissions, ui::testing::Key::kEnter);
  ui::testing::PressKey(permissions, ui::testing::Key::kDelete);
  // The one dialog counted is the one that added the permission on the server's tab. A second
  // would come from the double click or Enter, and a task dialog from Delete.
  EXPECT_TRUE(script_.dialogs_shown().size() == 1u && script_.task_dialogs_shown().empty())
      << "only the server tab's own dialog was shown";
  EXPECT_EQ(NodePermissions(), before) << "the server's permission as it was";
}

}  // namespace
