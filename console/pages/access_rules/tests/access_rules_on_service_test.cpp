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
#include "console/pages/access_rules/acl_rules_order_dialog.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/testing/screenshot.h"

namespace {

class AccessRulesOnService : public LoggedInNodeTest {
 protected:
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
    EXPECT_EQ(LumivaneFacade::GetACL(host, &rules, 0), 0);
    EXPECT_EQ(LumivaneFacade::GetDefaultACLPolicy(host, &policy), 0);
    ACLRules read;
    read.LoadFromReply(rules.GetXmlText());
    read.LoadDefaultFromReply(policy.GetXmlText());
    if (defaultAction != nullptr && read.GetDefaultRule().Get() != nullptr) {
      *defaultAction = read.GetDefaultRule()->GetAction();
    }
    std::vector<std::string> names;
    for (int i = 0; i < read.GetCount(); ++i) names.push_back(read.GetRule(i)->GetName());
    return names;
  }
  // Stops the node and starts it again on the same folder, logged in anew.
  void RestartNode() {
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
  std::vector<bool> enabledAtC;
  script_.AnswerDialog([&](ui::Dialog& shown) {
    auto& dialog = static_cast<ACLRulesOrderDialog&>(shown);
    ui::ListView* list = dialog.GetControl<ui::ListView>(ACLRulesOrderDialog::kList);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 3) << "the default rule is not listed";
    EXPECT_FALSE(dialog.GetDlgItem(ACLRulesOrderDialog::kUp)->IsEnabled()) << "the first row is selected";
    list->ClickRow(2);
    enabledAtC = {dialog.GetDlgItem(ACLRulesOrderDialog::kUp)->IsEnabled(),
                  dialog.GetDlgItem(ACLRulesOrderDialog::kDown)->IsEnabled()};
    dialog.PressButton(ACLRulesOrderDialog::kUp);
    dialog.PressButton(ACLRulesOrderDialog::kUp);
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
  for (const SharedPtr<ACLRule>& rule : dialog.GetOrderedRules()) {
    handed.push_back(rule->GetName());
    oldPositions.push_back(rule->GetPosition());
  }
  EXPECT_EQ(handed, (std::vector<std::string>{"C", "A", "B"}));
  EXPECT_EQ(oldPositions, (std::vector<int>{2, 0, 1})) << "the rules keep the places the server gave them";
  ASSERT_TRUE(controller_.ReorderACLRules(host_, dialog.GetOrderedRules()));
  EXPECT_EQ(ListedOn(host_), (std::vector<std::string>{"C", "A", "B"}));
  RestartNode();
  EXPECT_EQ(ListedOn(host_), (std::vector<std::string>{"C", "A", "B"})) << "the node keeps the order";
}

TEST_F(AccessRulesOnService, AnOrderLeftAloneOrCancelledHandsNothingOn) {
  AddRule("A", "127.0.0.2");
  for (const int button : {ui::id::kOk, ui::id::kCancel}) {
    script_.AnswerDialog([&](ui::Dialog& shown) {
      EXPECT_FALSE(shown.GetDlgItem(ACLRulesOrderDialog::kUp)->IsEnabled()) << "one rule cannot move";
      EXPECT_FALSE(shown.GetDlgItem(ACLRulesOrderDialog::kDown)->IsEnabled());
      shown.PressButton(ACLRulesOrderDialog::kDown);
      shown.PressButton(button);
    });
    ACLRulesOrderDialog dialog(connection_);
    EXPECT_EQ(dialog.DoModal(), button);
    EXPECT_EQ(dialog.GetOrderedRules().size(), button == ui::id::kOk ? 1u : 0u);
  }
}

}  // namespace
