// A server's access rules arranged and entered through the real dialogs against a whole storage
// node on loopback: each dialog opened in a window and answered by script, its result handed to
// the controller as the access-rights page does, and the outcome read back from the node, also
// after the node has been started again on its own state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/tests/logged_in_node_test.h"
#include "console/model/acl_rule.h"
#include "console/model/acl_rules.h"
#include "console/pages/access_rules/acl_rule_descriptor_dialog.h"
#include "console/pages/access_rules/acl_rule_properties_dialog.h"
#include "console/pages/access_rules/acl_rules_order_dialog.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/testing/screenshot.h"

namespace {

// Fixture whose helpers split reading in two: ListedOn asks the node itself, Named looks in the
// connection's model, so a test can tell what the server holds from what the console believes.
// Script answers are queued in script_ before the step that opens the dialog, because DoModal runs
// them and returns only when the dialog has ended.
class AccessRulesOnService : public LoggedInNodeTest {
 protected:
  // Builds an allow rule with a single source and sends it through the controller. A failed ASSERT
  // here leaves only this helper, not the calling test, so a test that depends on the rules being
  // there checks them itself.
  void AddRule(const std::string& name, const std::string& source) {
    ACLRule rule(name, ACLRule::kAllow);
    rule.GetSources()->push_back(SharedPtr<ACLRuleDescriptorFROM>(new ACLRuleDescriptorFROM(source)));
    ASSERT_TRUE(controller_.AddACLRule(host_, rule));
  }
  // The rules' names and the default action as the node at `host` lists them now, read with the
  // facade's own commands, not through the connection's model.
  static std::vector<std::string> ListedOn(const HostID& host, int* defaultAction = nullptr) {
    CLVResponse rules;
    CLVResponse policy;
    // EXPECT, not ASSERT: gtest's fatal checks return without a value and cannot stand in a
    // function that returns one.
    EXPECT_EQ(LumivaneFacade::GetACL(host, &rules, 0), 0);
    EXPECT_EQ(LumivaneFacade::GetDefaultACLPolicy(host, &policy), 0);
    ACLRules read;
    read.LoadFromReply(rules.GetXmlText());
    read.LoadDefaultFromReply(policy.GetXmlText());
    // A reply without a default rule leaves the caller's value untouched, so a caller presets it
    // to something it can recognise.
    if (defaultAction != nullptr && read.GetDefaultRule().Get() != nullptr) {
      *defaultAction = read.GetDefaultRule()->GetAction();
    }
    std::vector<std::string> names;
    for (int i = 0; i < read.GetCount(); ++i) names.push_back(read.GetRule(i)->GetName());
    return names;
  }
  // The rule named `name` in the connection's model; empty when there is none.
  SharedPtr<ACLRule> Named(const std::string& name) const {
    // Hands out the model's own rule object, not a copy. A test that lets a dialog edit it has to
    // clone it first. The comparison is exact, so "rule1" and "Rule1" are different names here.
    const SharedPtr<ACLRules> rules = connection_->GetACLRules();
    for (int i = 0; i < rules->GetCount(); ++i) {
      if (rules->GetRule(i)->GetName() == name) return rules->GetRule(i);
    }
    return {};
  }
  // Queues the answer of an entry dialog: `text` typed, then OK.
  void AnswerEntry(const std::string& text) {
    // The text is captured by value because the script runs later, when the entry dialog opens and
    // this call has long returned. The cast inside is unchecked: the next dialog to open must be
    // an entry dialog.
    script_.AnswerDialog([text](ui::Dialog& shown) {
      shown.SetDlgItemText(static_cast<ACLRuleDescriptorDialog&>(shown).GetInputId(), text);
      shown.PressButton(ui::id::kOk);
    });
  }
  // Presses `button` on the page of `kind`, shown as a user would switch to it.
  static void PressOnPage(ACLRulePropertiesDialog& dialog, int kind, int button) {
    dialog.GetTabs().SetCurSel(kind);
    dialog.GetPage(kind).PressButton(button);
  }
  // The messages shown so far, each as its text.
  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    // The list grows over the whole test and is not emptied between dialogs, so a later check
    // looks at its last element or at the full sequence.
    for (const auto& shown : script_.task_dialogs_shown()) messages.push_back(shown.main_instruction + shown.content);
    return messages;
  }
  // Stops the node and starts it again on the same folder, logged in anew.
  void RestartNode() {
    // The connection goes first, then the old node, and only then does a new one start on the same
    // folder, so two nodes do not share that state. connection_ is not set again here; after a
    // restart the tests read through ListedOn.
    GetConnectionsStorage().RemoveConnection(host_);
    node_.reset();
    ASSERT_TRUE(console_testing::StartLoggedInNode(data_.path(), node_, host_, &password_));
  }
};

TEST_F(AccessRulesOnService, MovingTheLastRuleUpTwiceSendsOnlyTheMovedRules) {
  AddRule("A", "127.0.0.2");
  AddRule("B", "127.0.0.3");
  AddRule("C", "127.0.0.4");
  ASSERT_EQ(ListedOn(host_), (std::vector<std::string>{"A", "B", "C"}));
  // Filled inside the script and checked after the dialog has closed. If the script stops early it
  // stays empty and the later comparison fails.
  std::vector<bool> enabledAtC;
  script_.AnswerDialog([&](ui::Dialog& shown) {
    auto& dialog = static_cast<ACLRulesOrderDialog&>(shown);
    ui::ListView* list = dialog.GetControl<ui::ListView>(ACLRulesOrderDialog::kList);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 3) << "the default rule is not listed";
    EXPECT_FALSE(dialog.GetDlgItem(ACLRulesOrderDialog::kUp)->IsEnabled()) << "the first row is selected";
    // The button states are taken right after the click, before any move changes them.
    list->ClickRow(2);
    enabledAtC = {dialog.GetDlgItem(ACLRulesOrderDialog::kUp)->IsEnabled(),
                  dialog.GetDlgItem(ACLRulesOrderDialog::kDown)->IsEnabled()};
    // From A, B, C with row 2 selected, the first press gives A, C, B and the second C, A, B. The
    // second press moves the same rule only because the selection follows it to row 1.
    dialog.PressButton(ACLRulesOrderDialog::kUp);
    dialog.PressButton(ACLRulesOrderDialog::kUp);
    // The search begins after the given row, so -1 takes in row 0.
    EXPECT_EQ(list->GetNextSelectedItem(-1), 0) << "the moved row stays selected";
    EXPECT_FALSE(dialog.GetDlgItem(ACLRulesOrderDialog::kUp)->IsEnabled());
    EXPECT_TRUE(dialog.GetDlgItem(ACLRulesOrderDialog::kDown)->IsEnabled());
    dialog.PressButton(ACLRulesOrderDialog::kUp);  // at the top: nothing moves
    std::vector<std::string> shownOrder;
    for (int row = 0; row < list->GetItemCount(); ++row) shownOrder.push_back(list->GetItemText(row, 0));
    EXPECT_EQ(shownOrder, (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("dialogs", "access_rules_order")));
    dialog.PressButton(ui::id::kOk);
  });
  ACLRulesOrderDialog dialog(connection_);
  ASSERT_EQ(dialog.DoModal(), ui::id::kOk);
  EXPECT_EQ(enabledAtC, (std::vector<bool>{true, false})) << "the last row cannot go down";
  std::vector<std::string> handed;
  std::vector<int> oldPositions;
  // The index in this list is a rule's new place and GetPosition its old one: C went from 2 to 0,
  // A from 0 to 1 and B from 1 to 2. Both are needed to see what moved.
  for (const SharedPtr<ACLRule>& rule : dialog.GetOrderedRules()) {
    handed.push_back(rule->GetName());
    oldPositions.push_back(rule->GetPosition());
  }
  EXPECT_EQ(handed, (std::vector<std::string>{"C", "A", "B"}));
  EXPECT_EQ(oldPositions, (std::vector<int>{2, 0, 1})) << "the rules keep the places the server gave them";
  ASSERT_TRUE(controller_.ReorderACLRules(host_, dialog.GetOrderedRules()));
  // Read from the node before the restart as well as after it, so a reorder that was not taken can
  // be told from one that was not saved.
  EXPECT_EQ(ListedOn(host_), (std::vector<std::string>{"C", "A", "B"}));
  RestartNode();
  EXPECT_EQ(ListedOn(host_), (std::vector<std::string>{"C", "A", "B"})) << "the node keeps the order";
}

// With a single rule neither button can do anything, and the two ways of closing differ only in
// the result: OK hands back the one rule in its place, Cancel an empty list.
TEST_F(AccessRulesOnService, AnOrderLeftAloneOrCancelledHandsNothingOn) {
  AddRule("A", "127.0.0.2");
  for (const int button : {ui::id::kOk, ui::id::kCancel}) {
    script_.AnswerDialog([&](ui::Dialog& shown) {
      EXPECT_FALSE(shown.GetDlgItem(ACLRulesOrderDialog::kUp)->IsEnabled()) << "one rule cannot move";
      EXPECT_FALSE(shown.GetDlgItem(ACLRulesOrderDialog::kDown)->IsEnabled());
      // Pressing the disabled button must change nothing; the size checked after OK would show a
      // lost or doubled rule.
      shown.PressButton(ACLRulesOrderDialog::kDown);
      shown.PressButton(button);
    });
    // A fresh dialog for each turn, answered by the script queued just above it; the script reads
    // `button` by reference while this turn is still running.
    ACLRulesOrderDialog dialog(connection_);
    EXPECT_EQ(dialog.DoModal(), button);
    EXPECT_EQ(dialog.GetOrderedRules().size(), button == ui::id::kOk ? 1u : 0u);
  }
}

// Follows one rule through its life: refused while it has no entries, completed with two sources,
// a target and an interface, added to the node, then opened again as a clone, renamed and switched
// to deny.
TEST_F(AccessRulesOnService, ARuleIsEnteredAndChangedThroughTheRuleDialog) {
  using Page = ACLRuleDescriptorsPropertiesDialog;
  script_.AnswerDialog([&](ui::Dialog& shown) {
    auto& dialog = static_cast<ACLRulePropertiesDialog&>(shown);
    EXPECT_EQ(dialog.GetText(), "New Access Rule");
    EXPECT_EQ(dialog.IsDlgButtonChecked(ACLRulePropertiesDialog::kAllow), 0) << "a new rule denies";
    EXPECT_FALSE(dialog.GetPage(Page::kSources).GetDlgItem(Page::kModify)->IsEnabled()) << "only All Connections";
    dialog.SetDlgItemText(ACLRulePropertiesDialog::kName, "rule1");
    // The answer to the message is queued before OK is pressed, since the message opens and closes
    // within that press.
    script_.AnswerTaskDialog(Press(ui::id::kOk));
    dialog.PressButton(ui::id::kOk);
    ASSERT_EQ(dialog.result(), 0) << "a rule without entries stays open";
    // Add on the sources page first asks for the kind in a menu, so two answers are queued, the
    // menu's and then the entry's. The target and interface pages open the entry dialog directly
    // and need one.
    script_.AnswerMenu(Page::kAddIpAddress);
    AnswerEntry("127.0.0.2");
    PressOnPage(dialog, Page::kSources, Page::kAdd);
    script_.AnswerMenu(Page::kAddIqn);
    AnswerEntry("iqn.2026-12.local.lumivane:a");
    PressOnPage(dialog, Page::kSources, Page::kAdd);
    AnswerEntry("iqn.2026-12.local.lumivane:target1");
    PressOnPage(dialog, Page::kDestinations, Page::kAdd);
    AnswerEntry("127.0.0.1");
    PressOnPage(dialog, Page::kInterfaces, Page::kAdd);
    EXPECT_TRUE(dialog.GetPage(Page::kInterfaces).GetDlgItem(Page::kModify)->IsEnabled());
    // A new rule starts as deny, so finding allow on the added rule shows that this box was read.
    dialog.CheckDlgButton(ACLRulePropertiesDialog::kAllow, 1);
    dialog.GetTabs().SetCurSel(Page::kSources);
    EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("dialogs", "access_rule_dialog")));
    dialog.PressButton(ui::id::kOk);
  });
  ACLRulePropertiesDialog adding(host_, ACLRulePropertiesDialog::kNewRule);
  ASSERT_EQ(adding.DoModal(), ui::id::kOk);
  // Comparing the whole list also shows that the second OK, with the entries in place, brought up
  // no message.
  EXPECT_EQ(Messages(), std::vector<std::string>{"Source or Target Rule Object has not been set"});
  ASSERT_TRUE(controller_.AddACLRule(host_, *adding.GetRule()));
  // Gives the second half a name to collide with, and being added later it stands after rule1 in
  // the node's list.
  AddRule("other", "127.0.0.9");
  const SharedPtr<ACLRule> added = Named("rule1");
  ASSERT_NE(added.Get(), nullptr);
  EXPECT_EQ(added->GetAction(), ACLRule::kAllow);
  // A fatal check, because the lines below index into the list. Entries keep the order they were
  // typed in: the address at 0, the IQN at 1.
  ASSERT_EQ(added->GetSources()->size(), 2u);
  EXPECT_EQ((*added->GetSources())[0]->GetKind(), ACLRuleDescriptorFROM::kAddress);
  EXPECT_EQ((*added->GetSources())[1]->GetKind(), ACLRuleDescriptorFROM::kIqn);
  ASSERT_EQ(added->GetDestinations()->size(), 1u);
  EXPECT_EQ((*added->GetDestinations())[0]->GetValue(), "iqn.2026-12.local.lumivane:target1");
  ASSERT_EQ(added->GetInterfaces()->size(), 1u);
  EXPECT_EQ((*added->GetInterfaces())[0]->GetValue(), "127.0.0.1");

  // Another rule's name in any case is refused; the rule's own name in other capitals is taken,
  // and an entry opened for a change and left as it was stays.
  script_.AnswerDialog([&](ui::Dialog& shown) {
    auto& dialog = static_cast<ACLRulePropertiesDialog&>(shown);
    EXPECT_EQ(dialog.GetText(), "Modify Rule");
    EXPECT_EQ(dialog.GetDlgItemText(ACLRulePropertiesDialog::kName), "rule1");
    dialog.SetDlgItemText(ACLRulePropertiesDialog::kName, "OTHER");
    script_.AnswerTaskDialog(Press(ui::id::kOk));
    dialog.PressButton(ui::id::kOk);
    ASSERT_EQ(dialog.result(), 0);
    // Answers the entry dialog with OK and types nothing, so the value it opened with must come
    // back unchanged. Modify works on the selected row, hence the click before the press.
    script_.AnswerDialog([](ui::Dialog& entry) { entry.PressButton(ui::id::kOk); });
    dialog.GetPage(Page::kSources).GetControl<ui::ListView>(Page::kList)->ClickRow(1);
    PressOnPage(dialog, Page::kSources, Page::kModify);
    dialog.SetDlgItemText(ACLRulePropertiesDialog::kName, "Rule1");
    dialog.CheckDlgButton(ACLRulePropertiesDialog::kAllow, 0);
    dialog.PressButton(ui::id::kOk);
  });
  // The dialog gets a deep enough copy that its edits do not reach `added`; the last check of this
  // test relies on that.
  ACLRulePropertiesDialog changing(host_, added->Clone(true), ACLRulePropertiesDialog::kExistingRule);
  ASSERT_EQ(changing.DoModal(), ui::id::kOk);
  EXPECT_EQ(Messages().back(), "Rule Name must be unique");
  ASSERT_TRUE(controller_.UpdateACLRule(host_, *changing.GetRule()));
  // Still two names in the old order: the update replaced the rule in its place and did not add a
  // third.
  EXPECT_EQ(ListedOn(host_), (std::vector<std::string>{"Rule1", "other"}));
  const SharedPtr<ACLRule> changed = Named("Rule1");
  ASSERT_NE(changed.Get(), nullptr);
  EXPECT_EQ(changed->GetAction(), ACLRule::kDeny);
  ASSERT_EQ(changed->GetSources()->size(), 2u);
  EXPECT_EQ((*changed->GetSources())[1]->GetValue(), "iqn.2026-12.local.lumivane:a") << "the unchanged entry stays";
  EXPECT_EQ(added->GetName(), "rule1") << "the dialog changed a clone";
}

// The starting action is read and then reversed, so the test holds whichever policy a new node
// begins with: from allow the box is cleared and deny is expected, from deny it is set and allow
// is expected.
TEST_F(AccessRulesOnService, TheDefaultRuleChangesOnlyItsActionAndTheNodeKeepsIt) {
  using Page = ACLRuleDescriptorsPropertiesDialog;
  ASSERT_TRUE(controller_.RefreshACL(host_));
  const SharedPtr<ACLRule> fallback = connection_->GetACLRules()->GetDefaultRule();
  ASSERT_NE(fallback.Get(), nullptr);
  const int before = fallback->GetAction();
  script_.AnswerDialog([&](ui::Dialog& shown) {
    auto& dialog = static_cast<ACLRulePropertiesDialog&>(shown);
    EXPECT_FALSE(dialog.GetDlgItem(ACLRulePropertiesDialog::kName)->IsEnabled());
    for (const int kind : {Page::kSources, Page::kDestinations, Page::kInterfaces}) {
      EXPECT_FALSE(dialog.GetPage(kind).IsEnabled()) << kind;
      EXPECT_FALSE(dialog.GetPage(kind).GetDlgItem(Page::kAdd)->IsEnabled()) << kind;
      EXPECT_EQ(dialog.GetPage(kind).GetControl<ui::ListView>(Page::kList)->GetItemCount(), 1) << "the All line";
    }
    dialog.CheckDlgButton(ACLRulePropertiesDialog::kAllow, before == ACLRule::kAllow ? 0 : 1);
    dialog.PressButton(ui::id::kOk);
  });
  ACLRulePropertiesDialog dialog(host_, fallback->Clone(true), ACLRulePropertiesDialog::kDefaultRule);
  ASSERT_EQ(dialog.DoModal(), ui::id::kOk);
  const int switched = before == ACLRule::kAllow ? ACLRule::kDeny : ACLRule::kAllow;
  EXPECT_EQ(dialog.GetRule()->GetAction(), switched);
  ASSERT_TRUE(controller_.UpdateACLRule(host_, *dialog.GetRule()));
  int action = -1;
  EXPECT_TRUE(ListedOn(host_, &action).empty()) << "the default rule is no ordinary rule";
  EXPECT_EQ(action, switched);
  RestartNode();
  // Reset so that the value read before the restart cannot satisfy the check if the new node
  // returns no default rule.
  action = -1;
  ListedOn(host_, &action);
  EXPECT_EQ(action, switched) << "the node keeps the default policy";
}

// A name the command line cannot carry keeps the dialog open: closing it would hand on a rule the
// server is never sent, and what was typed would be lost.
TEST_F(AccessRulesOnService, ANameHoldingAQuoteOrALineBreakKeepsTheRuleDialogOpen) {
  // The rule already has a source, so only its name can keep the dialog open.
  const SharedPtr<ACLRule> rule(new ACLRule());
  rule->GetSources()->push_back(SharedPtr<ACLRuleDescriptorFROM>(new ACLRuleDescriptorFROM("127.0.0.3")));
  script_.AnswerDialog([&](ui::Dialog& shown) {
    // Each name costs one OK and one message, which makes the three equal messages expected below.
    // EXPECT lets the remaining names be tried after a failure.
    for (const char* name : {"a\"b", "line\nbreak", "tab\tbed"}) {
      shown.SetDlgItemText(ACLRulePropertiesDialog::kName, name);
      script_.AnswerTaskDialog(Press(ui::id::kOk));
      shown.PressButton(ui::id::kOk);
      EXPECT_EQ(shown.result(), 0) << name;
    }
    // Angle brackets, an apostrophe and a bar are allowed. Because the names are read back from
    // XML text, this one also checks that markup characters survive the reply and the saved state.
    shown.SetDlgItemText(ACLRulePropertiesDialog::kName, "<b>a'b|c</b>");
    shown.PressButton(ui::id::kOk);
  });
  ACLRulePropertiesDialog dialog(host_, rule, ACLRulePropertiesDialog::kNewRule);
  ASSERT_EQ(dialog.DoModal(), ui::id::kOk);
  EXPECT_EQ(Messages(), std::vector<std::string>(3, "Rule Name must not hold a double quote or a control character"));
  ASSERT_TRUE(controller_.AddACLRule(host_, *dialog.GetRule()));
  RestartNode();
  EXPECT_EQ(ListedOn(host_), std::vector<std::string>{"<b>a'b|c</b>"});
}

// "OTHER" would be refused as a duplicate of "other" while the connection exists, as the rule
// dialog test shows. With the connection removed there is no list to compare with, and the dialog
// closes with OK and no message.
TEST_F(AccessRulesOnService, TheNameCheckRefusesNothingOnceTheServersConnectionIsGone) {
  AddRule("other", "127.0.0.9");
  const SharedPtr<ACLRule> rule(new ACLRule());
  rule->GetSources()->push_back(SharedPtr<ACLRuleDescriptorFROM>(new ACLRuleDescriptorFROM("127.0.0.3")));
  // Must come after AddRule, which reaches the node through this connection, and before the dialog
  // checks the name.
  GetConnectionsStorage().RemoveConnection(host_);
  script_.AnswerDialog([](ui::Dialog& shown) {
    shown.SetDlgItemText(ACLRulePropertiesDialog::kName, "OTHER");
    shown.PressButton(ui::id::kOk);
  });
  ACLRulePropertiesDialog dialog(host_, rule, ACLRulePropertiesDialog::kNewRule);
  EXPECT_EQ(dialog.DoModal(), ui::id::kOk);
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
}

}  // namespace
