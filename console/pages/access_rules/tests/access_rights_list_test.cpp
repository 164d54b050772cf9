// The access-rights list in a real window on a storage node on loopback: a small page that
// places the list and carries out its commands as the server's access-rights page does (Insert
// adds through the rule dialog, Enter changes the focused rule, Delete removes the selection,
// Arrange opens the order dialog), the dialogs answered by script, and every step read back
// from the node.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/controller/tests/logged_in_node_test.h"
#include "console/model/acl_rule.h"
#include "console/model/acl_rules.h"
#include "console/pages/access_rules/access_rights_list_ctrl.h"
#include "console/pages/access_rules/acl_rule_properties_dialog.h"
#include "console/pages/access_rules/acl_rules_order_dialog.h"
#include "console/model/configuration_manager.h"
#include "console/pages/controls/iconsole_context_menu_controller.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/localization/tests/localization_test_support.h"
#include "platform/os/tests/temp_folder.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/testing/keyboard.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using List = AccessRightsListCtrl;

// Records each command the list sends, carries it out through the controller and then refills the
// list from the connection's rules. Tests can therefore compare three things: the commands sent,
// the rows shown and what the node reports.
class AccessRightsTestPage : public controls_testing::HostWindow, public IConsoleContextMenuController {
 public:
  AccessRightsTestPage(ConsoleFrontController& controller, HostID host, SharedPtr<Connection> connection)
      : HostWindow(900, 300), controller_(controller), host_(std::move(host)), connection_(std::move(connection)) {
    // The list covers the whole 900 x 300 host, which the test of the pinned footer row relies on
    // when it compares the footer's bottom with 300.
    list.Create(this, 2009, ui::Rect::FromSize(0, 0, 900, 300));
    list.SetCommandTarget(this);
  }
  void Refill() {
    // The rows are rebuilt between BeginUpdate and EndUpdate. The counted rules do not include the
    // default rule, so it is handed over separately, and only if the connection has one.
    list.BeginUpdate();
    list.Clear();
    const SharedPtr<ACLRules> rules = connection_->GetACLRules();
    for (int i = 0; i < rules->GetCount(); ++i) list.AddRule(rules->GetRule(i));
    if (rules->GetDefaultRule().Get() != nullptr) list.SetDefaultRule(rules->GetDefaultRule());
    list.Refresh();
    list.EndUpdate();
  }
  void OnContextMenuCommand(int commandId) override {
    commands.push_back(commandId);
    switch (commandId) {
      case List::kAddRuleCommand: {
        ACLRulePropertiesDialog dialog(host_, ACLRulePropertiesDialog::kNewRule, this);
        // The dialog only builds the rule in memory; nothing reaches the node unless it ends with
        // OK. The rule is read while the dialog object is still alive.
        if (dialog.DoModal() == ui::id::kOk) controller_.AddACLRule(host_, *dialog.GetRule());
        break;
      }
      case List::kModifyRuleCommand: {
        const SharedPtr<ACLRule> focused = list.GetFocusedRule();
        if (focused.Get() == nullptr) break;
        const int mode = focused->IsDefault() ? ACLRulePropertiesDialog::kDefaultRule : ACLRulePropertiesDialog::kExistingRule;
        // The dialog edits a deep clone, so cancelling leaves the connection's own rule as it was.
        // The mode comes from the rule itself, because the default rule's row sends the same
        // command as an ordinary one.
        ACLRulePropertiesDialog dialog(host_, focused->Clone(true), mode, this);
        if (dialog.DoModal() == ui::id::kOk) controller_.UpdateACLRule(host_, *dialog.GetRule());
        break;
      }
      case List::kRemoveRuleCommand:
        // The selection may include the default rule, which is passed on like the others; the last
        // test checks that this shows no message and still removes the rest.
        for (const SharedPtr<ACLRule>& rule : list.GetSelectedRules()) controller_.RemoveACLRule(host_, rule);
        break;
      case List::kArrangeRulesCommand: {
        ACLRulesOrderDialog dialog(connection_, this);
        if (dialog.DoModal() == ui::id::kOk) controller_.ReorderACLRules(host_, dialog.GetOrderedRules());
        break;
      }
      default: break;
    }
    // This runs after every command, a cancelled dialog included, so row numbers used after a
    // command refer to freshly built rows.
    Refill();
  }

  List list;
  std::vector<int> commands;

 private:
  ConsoleFrontController& controller_;
  HostID host_;
  SharedPtr<Connection> connection_;
};

// Gives each test a logged-in node, its connection and a page filled from it. Helpers write
// through the controller and read back either from the node (Listed) or from the list's rows
// (Rows), so a test can tell a wrong rule from a wrong display.
class AccessRulesList : public LoggedInNodeTest {
 protected:
  void SetUp() override {
    LoggedInNodeTest::SetUp();
    // The rules must be fetched before the page is built and filled, because Refill reads only
    // what the connection already holds.
    ASSERT_TRUE(controller_.RefreshACL(host_));
    page_ = std::make_unique<AccessRightsTestPage>(controller_, host_, connection_);
    page_->Refill();
    ui::testing::Activate(page_->list);
  }
  void TearDown() override {
    // The page holds a reference to the controller and shares the connection, so it goes before
    // the base class takes the login down.
    page_.reset();
    LoggedInNodeTest::TearDown();
  }
  // Adds an allow rule straight through the controller, without the dialog and without recording a
  // command, then refills the list. An empty source list is left empty in the rule.
  void AddRule(const std::string& name, const std::vector<std::string>& sources) {
    ACLRule rule(name, ACLRule::kAllow);
    for (const std::string& source : sources) {
      rule.GetSources()->push_back(SharedPtr<ACLRuleDescriptorFROM>(new ACLRuleDescriptorFROM(source)));
    }
    ASSERT_TRUE(controller_.AddACLRule(host_, rule));
    page_->Refill();
  }
  // The node's rules by name, read with its own reply.
  std::vector<std::string> Listed() {
    // The refresh also renews the rules behind connection_, so a test that calls Listed can
    // afterwards read actions and the default rule from the connection and see the node's state.
    // The default rule is not among the names.
    EXPECT_TRUE(controller_.RefreshACL(host_));
    std::vector<std::string> names;
    const SharedPtr<ACLRules> rules = connection_->GetACLRules();
    for (int i = 0; i < rules->GetCount(); ++i) names.push_back(rules->GetRule(i)->GetName());
    return names;
  }
  // The names in the list's rows, top to bottom ("*" for the default rule's).
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int row = 0; row < page_->list.GetRowCount(); ++row) {
      // An empty number cell is what marks the default rule's row here; ordinary rows are numbered
      // from 1.
      const ui::ReportCellLook look = page_->list.GetCellLook(row, List::kNumberColumn);
      rows.push_back(look.text.empty() ? "*" : page_->list.GetCellLook(row, List::kNameColumn).text);
    }
    return rows;
  }
  // Makes exactly these rows the selection and focuses the first of them, the row Enter acts on.
  // The old selection is cleared first, since the loop only adds rows. An empty vector just clears
  // the selection.
  void Select(const std::vector<int>& rows) {
    page_->list.ClearSelection();
    if (!rows.empty()) page_->list.SetFocusedRow(rows.front());
    for (const int row : rows) page_->list.SelectRow(row, true);
  }
  // Gives the record's own item, where text and markup can be checked apart. Don't keep the
  // reference past a Refill, which clears the rows it comes from.
  const ui::ReportRecordItem& Cell(int row, int column) const {
    return *page_->list.GetRow(row)->record->GetItem(column);
  }

  std::unique_ptr<AccessRightsTestPage> page_;
};

TEST_F(AccessRulesList, CellsShowSourcesByKindEscapedAndAllTextsForEmptyLists) {
  // The sources are given in the reverse of the order the cell should show, so a list that merely
  // kept the rule's order would fail below.
  AddRule("a<b>&c", {"iqn.2003-01.test:node1", "fileserver1", "10.0.0.5"});
  ASSERT_EQ(Rows(), (std::vector<std::string>{"a<b>&c", "*"}));
  const std::string& sources = Cell(0, List::kSourceColumn).markup;
  const std::size_t address = sources.find("10.0.0.5");
  const std::size_t name = sources.find("fileserver1");
  const std::size_t iqn = sources.find("iqn.2003-01.test:node1");
  // Only the IQN needs its own check. A missing text is found at npos, the largest value, so a
  // missing address or name fails its less-than comparison, while a missing IQN would pass as the
  // right-hand side.
  ASSERT_NE(iqn, std::string::npos) << sources;
  EXPECT_LT(address, name) << "addresses, then names, then IQNs";
  EXPECT_LT(name, iqn);
  EXPECT_NE(sources.find("Source='315'"), std::string::npos);
  // A cell for an empty list uses plain text and no markup; a cell with entries is read through
  // its markup.
  EXPECT_TRUE(Cell(0, List::kDestinationColumn).markup.empty());
  EXPECT_EQ(Cell(0, List::kDestinationColumn).text, "All Targets");
  EXPECT_EQ(Cell(0, List::kNumberColumn).text, "1");
  EXPECT_NE(Cell(0, List::kActionColumn).markup.find("Allow"), std::string::npos);
  // The default rule's row: no number, the All texts, its action.
  EXPECT_EQ(Cell(1, List::kSourceColumn).text, "All Connections");
  EXPECT_EQ(Cell(1, List::kInterfaceColumn).text, "All Interfaces");
  EXPECT_FALSE(Cell(1, List::kActionColumn).markup.empty());
  // A rule name that looks like markup stays text.
  ACLRule hostile("x", ACLRule::kDeny);
  hostile.GetSources()->push_back(SharedPtr<ACLRuleDescriptorFROM>(new ACLRuleDescriptorFROM("<TextBlock>x")));
  // This rule goes into the list alone and never to the node. It arrives after the default rule
  // was set, so it also shows that a later row is placed above the default one.
  page_->list.AddRule(hostile.Clone(true));
  page_->list.Refresh();
  ASSERT_EQ(Rows(), (std::vector<std::string>{"a<b>&c", "x", "*"})) << "a rule added later still stands above";
  EXPECT_EQ(Cell(1, List::kSourceColumn).markup.find("<TextBlock>x"), std::string::npos);
  // Both checks are needed: the first alone would also pass if the source were missing from the
  // cell.
  EXPECT_NE(Cell(1, List::kSourceColumn).markup.find("&lt;TextBlock&gt;x"), std::string::npos);
  // The refill drops the row that exists only in the list, so the screenshot shows the node's
  // rules.
  page_->Refill();
  EXPECT_TRUE(ui::testing::SaveScreenshot(*page_, ui::testing::ScreenshotPath("dialogs", "access_rules_few")));
}

TEST_F(AccessRulesList, TheAllTextsAndCaptionsFollowALanguageSwitch) {
  AddRule("A", {"127.0.0.2"});
  os::testing::TempFolder folder;
  // The file translates just two texts, one used in cells and one in a column caption, so both
  // paths of Localize are covered.
  std::ofstream(folder.path() + "/Language_german.xml")
      << localization_testing::LanguageFile("de-de", "Deutsch",
                                            {{"IDS_DLG_ACL_DESCRIPTORS_ALL_TARGETS_STRING", "Alle Ziele"},
                                             {"IDS_CONSOLE_PAGE_TARGETS_ACL_COLUMN_RULE_TO_CAPTION", "Ziel"}});
  // The folder in use is remembered so that the test can return to it; the language setting is
  // shared with the tests that follow.
  const std::string english = GetConfigurationManager().GetLocalizationsFolder();
  ASSERT_TRUE(UseLocalizationsFolder(folder.path() + "/").SetLanguage("de-de"));
  page_->list.Localize();
  // Text and caption are copied while German is active. The language is switched back before they
  // are compared, so a failed comparison does not leave German set.
  const std::string translated = Cell(0, List::kDestinationColumn).text;
  const std::string caption = page_->list.GetColumn(List::kDestinationColumn)->caption;
  ASSERT_TRUE(UseLocalizationsFolder(english).SetLanguage("en-us"));
  EXPECT_EQ(translated, "Alle Ziele");
  EXPECT_EQ(caption, "Ziel");
  // The list takes up the new language when Localize is called, so it is called again after
  // switching back.
  page_->list.Localize();
  EXPECT_EQ(Cell(0, List::kDestinationColumn).text, "All Targets");
}

TEST_F(AccessRulesList, MenusKeysAndTheDefaultRowFollowTheSelection) {
  AddRule("A", {"127.0.0.2"});
  // A point two pixels below the row's top edge, so the menu is asked for over rule A.
  const ui::Point firstRow{20, page_->list.GetRowRect(0).top + 2};
  const auto ids = [](const ui::Menu& menu) {
    std::vector<int> shown;
    for (int i = 0; i < menu.GetItemCount(); ++i) shown.push_back(menu.GetItemId(i));
    return shown;
  };
  ui::Menu one = page_->list.MenuAt(firstRow);
  EXPECT_EQ(ids(one), (std::vector<int>{List::kAddRuleCommand, List::kModifyRuleCommand, List::kRemoveRuleCommand, 0,
                                         List::kArrangeRulesCommand}));
  EXPECT_FALSE(one.IsEnabledById(List::kArrangeRulesCommand)) << "one rule cannot be arranged";
  // Rows 0 and 1 are rule A and the default rule. With two rows selected, the commands that
  // concern a single rule or none disappear and only removal is left.
  Select({0, 1});
  ui::Menu two = page_->list.MenuAt(firstRow);
  EXPECT_EQ(ids(two), std::vector<int>{List::kRemoveRuleCommand});
  EXPECT_EQ(two.GetCaption(0), "Remove Selected Rules");
  // A held key repeats without sending; each first press sends one command.
  Select({0});
  ui::testing::PressKey(page_->list, ui::testing::Key::kInsert, true);
  ui::testing::PressKey(page_->list, ui::testing::Key::kDelete, true);
  // MenuAt only builds a menu and AddRule bypasses the list's commands, so a command recorded here
  // could only come from the repeated keys.
  EXPECT_TRUE(page_->commands.empty());
  for (int i = 0; i < 8; ++i) AddRule("R" + std::to_string(i), {"127.0.0." + std::to_string(10 + i)});
  ASSERT_EQ(Rows().back(), "*") << "the default rule's row stays under the last rule";
  EXPECT_TRUE(page_->list.GetDefaultRule()->IsDefault());
  EXPECT_TRUE(ui::testing::SaveScreenshot(*page_, ui::testing::ScreenshotPath("dialogs", "access_rules_many")));
}

TEST_F(AccessRulesList, WithTwoHundredRulesScrolledTheDefaultRuleStaysInSightAtTheBottom) {
  for (int i = 0; i < 200; ++i) {
    ACLRule rule("R" + std::to_string(i), i % 2 == 0 ? ACLRule::kAllow : ACLRule::kDeny);
    rule.GetSources()->push_back(SharedPtr<ACLRuleDescriptorFROM>(new ACLRuleDescriptorFROM("10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1))));
    ASSERT_TRUE(controller_.AddACLRule(host_, rule)) << i;
  }
  ASSERT_EQ(Listed().size(), 200u);
  page_->Refill();
  List& list = page_->list;
  // 200 rules and the default one, so the default rule's row has index 200.
  ASSERT_EQ(list.GetRowCount(), 201);
  ASSERT_TRUE(list.AreFooterRowsPinned());
  const ui::Rect footer = list.GetRowRect(200);
  EXPECT_EQ(footer.bottom - footer.top, 40) << "the footer row's height";
  // The host is 300 high, so the footer must end within 4 pixels of its lower edge even though 200
  // rows come before it.
  EXPECT_GE(footer.bottom, 300 - 4);
  // The start, a middle place and the last ordinary rule: the footer's rectangle must be identical
  // at each scroll position.
  for (const int top : {0, 120, 199}) {
    ASSERT_TRUE(list.SetTopRow(top));
    EXPECT_EQ(list.GetRowRect(200), footer) << "scrolled to " << top;
  }
  // The row is the default rule's: its menu, its selection, and Enter opens its dialog.
  const ui::Point at{footer.left + 40, (footer.top + footer.bottom) / 2};
  const auto ids = [](const ui::Menu& menu) {
    std::vector<int> shown;
    for (int i = 0; i < menu.GetItemCount(); ++i) shown.push_back(menu.GetItemId(i));
    return shown;
  };
  // Unlike an ordinary rule's menu, this one offers no removal.
  EXPECT_EQ(ids(list.MenuAt(at)), (std::vector<int>{List::kAddRuleCommand, List::kModifyRuleCommand, 0, List::kArrangeRulesCommand}));
  // Focusing the row also selects it, so the selection holds just the default rule.
  list.SetFocusedRow(200);
  ASSERT_EQ(list.GetSelectedRules().size(), 1u);
  EXPECT_TRUE(list.GetSelectedRules().front()->IsDefault());
  EXPECT_TRUE(ui::testing::SaveScreenshot(*page_, ui::testing::ScreenshotPath("ui", "footer_row_access_rules")));
}

TEST_F(AccessRulesList, RulesAreAddedChangedArrangedSwitchedAndRemovedThroughTheList) {
  using Page = ACLRuleDescriptorsPropertiesDialog;
  AddRule("A", {"127.0.0.2"});
  AddRule("B", {"127.0.0.3"});
  // Insert: a new rule C with a source, a destination and an interface.
  script_.AnswerDialog([&](ui::Dialog& shown) {
    auto& dialog = static_cast<ACLRulePropertiesDialog&>(shown);
    dialog.SetDlgItemText(ACLRulePropertiesDialog::kName, "C");
    // Adding a source first opens a menu that chooses the kind of entry, so this page needs a menu
    // answer as well; the other two pages open their entry dialog directly.
    script_.AnswerMenu(Page::kAddDnsName);
    script_.AnswerDialog([](ui::Dialog& entry) {
      entry.SetDlgItemText(1118, "fileserver1");
      entry.PressButton(ui::id::kOk);
    });
    dialog.GetPage(Page::kSources).PressButton(Page::kAdd);
    script_.AnswerDialog([](ui::Dialog& entry) {
      entry.SetDlgItemText(1223, "iqn.2026-12.local.lumivane:t");
      entry.PressButton(ui::id::kOk);
    });
    dialog.GetPage(Page::kDestinations).PressButton(Page::kAdd);
    script_.AnswerDialog([](ui::Dialog& entry) {
      entry.SetDlgItemText(1233, "127.0.0.1");
      entry.PressButton(ui::id::kOk);
    });
    dialog.GetPage(Page::kInterfaces).PressButton(Page::kAdd);
    dialog.PressButton(ui::id::kOk);
  });
  ui::testing::PressKey(page_->list, ui::testing::Key::kInsert);
  // The node is asked first, then the rows: the rule must have been stored, and the list must show
  // it above the default rule.
  ASSERT_EQ(Listed(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "B", "C", "*"}));
  EXPECT_NE(Cell(2, List::kSourceColumn).markup.find("fileserver1"), std::string::npos);
  EXPECT_NE(Cell(2, List::kInterfaceColumn).markup.find("127.0.0.1"), std::string::npos);

  // Enter on C: renamed to c2 and made a deny rule.
  script_.AnswerDialog([](ui::Dialog& shown) {
    shown.SetDlgItemText(ACLRulePropertiesDialog::kName, "c2");
    shown.CheckDlgButton(ACLRulePropertiesDialog::kAllow, 0);
    shown.PressButton(ui::id::kOk);
  });
  // Row 2 is C. Select also focuses it, and the page changes the focused rule.
  Select({2});
  ui::testing::PressKey(page_->list, ui::testing::Key::kEnter);
  ASSERT_EQ(Listed(), (std::vector<std::string>{"A", "B", "c2"}));
  EXPECT_EQ(connection_->GetACLRules()->GetRule(2)->GetAction(), ACLRule::kDeny);

  // Arrange: c2 up twice.
  script_.AnswerDialog([](ui::Dialog& shown) {
    // Clicking selects c2, which enables Up. The order goes from A, B, c2 to A, c2, B and then to
    // c2, A, B; the second press works because the moved row stays selected.
    shown.GetControl<ui::ListView>(ACLRulesOrderDialog::kList)->ClickRow(2);
    shown.PressButton(ACLRulesOrderDialog::kUp);
    shown.PressButton(ACLRulesOrderDialog::kUp);
    shown.PressButton(ui::id::kOk);
  });
  // The command is handed to the page directly instead of through a key, and it is recorded like
  // the others.
  page_->OnContextMenuCommand(List::kArrangeRulesCommand);
  ASSERT_EQ(Listed(), (std::vector<std::string>{"c2", "A", "B"}));

  // Enter on the default rule's row switches the default policy.
  const int before = connection_->GetACLRules()->GetDefaultRule()->GetAction();
  script_.AnswerDialog([before](ui::Dialog& shown) {
    // Sets the box to the opposite of the current action, so the test does not depend on the
    // node's initial default policy.
    shown.CheckDlgButton(ACLRulePropertiesDialog::kAllow, before == ACLRule::kAllow ? 0 : 1);
    shown.PressButton(ui::id::kOk);
  });
  // Three rules stand above, so row 3 is the default rule's.
  Select({3});
  ui::testing::PressKey(page_->list, ui::testing::Key::kEnter);
  // Called for its refresh only: it brings the node's default rule into the connection before the
  // action is compared.
  Listed();
  EXPECT_NE(connection_->GetACLRules()->GetDefaultRule()->GetAction(), before);

  // Delete on one rule, then on a selection holding the default rule.
  Select({1});
  ui::testing::PressKey(page_->list, ui::testing::Key::kDelete);
  ASSERT_EQ(Listed(), (std::vector<std::string>{"c2", "B"}));
  // With A gone, row 1 is B and row 2 the default rule.
  Select({1, 2});
  ui::testing::PressKey(page_->list, ui::testing::Key::kDelete);
  EXPECT_EQ(Listed(), std::vector<std::string>{"c2"});
  EXPECT_TRUE(script_.task_dialogs_shown().empty()) << "no removal was refused";
  // One command per action: Insert, Enter on C, Arrange, Enter on the default rule, and two
  // Deletes. The last Delete covers two rows and still sends a single command.
  EXPECT_EQ(page_->commands, (std::vector<int>{List::kAddRuleCommand, List::kModifyRuleCommand,
                                               List::kArrangeRulesCommand, List::kModifyRuleCommand,
                                               List::kRemoveRuleCommand, List::kRemoveRuleCommand}));
}

}  // namespace
