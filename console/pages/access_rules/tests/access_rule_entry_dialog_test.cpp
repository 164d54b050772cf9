// The dialog that enters one access-rule entry, in a real window answered by script: what each
// kind refuses with which message, and what it takes as typed.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "console/controller/tests/console_for_tests.h"
#include "console/model/acl_rule.h"
#include "console/pages/access_rules/acl_rule_descriptor_dialog.h"
#include "console/pages/access_rules/acl_rule_properties_dialog.h"
#include "foundation/values/host_id/host_id.h"
#include "platform/ui/testing/pump.h"
#include "console/services/notifications/notification_manager.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using Dialog = ACLRuleDescriptorDialog;

// Sets up the console once per suite instead of once per test, and destroys the notification
// manager after the suite's last test. Both suites below inherit it.
class AccessRulesEntryDialogBase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SetUpConsoleForTests(); }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
};

class AccessRulesEntryDialog : public AccessRulesEntryDialogBase {
 protected:

  // A rule holding one entry of each kind.
  static SharedPtr<ACLRule> RuleWithEntries() {
    // The duplicate cases in the table below are refused because of exactly these values; change
    // them together. The three sources cover the address, DNS name and IQN kinds.
    SharedPtr<ACLRule> rule(new ACLRule("r", ACLRule::kAllow));
    for (const char* source : {"10.0.0.5", "host01", "iqn.2003-01.test:node1"}) {
      rule->GetSources()->push_back(SharedPtr<ACLRuleDescriptorFROM>(new ACLRuleDescriptorFROM(source)));
    }
    rule->GetDestinations()->push_back(SharedPtr<ACLRuleDescriptorTO>(new ACLRuleDescriptorTO(0, "iqn.t1")));
    rule->GetInterfaces()->push_back(SharedPtr<ACLRuleDescriptorInterface>(new ACLRuleDescriptorInterface(0, "10.0.0.1")));
    return rule;
  }
};

TEST_F(AccessRulesEntryDialog, EachKindRefusesWhatItCannotTakeAndTakesTheRestAsTyped) {
  // One attempt: the kind and mode of the dialog, the text it opens with, the text typed over it
  // and the message expected on OK.
  struct Case {
    int kind;
    int mode;
    const char* start;
    const char* typed;
    const char* message;  // "": taken
  };
  const Case cases[] = {
      {Dialog::kIpAddress, Dialog::kAdd, "", "", "IP Address is empty"},
      {Dialog::kIpAddress, Dialog::kAdd, "", "10.0.0.5", "IP Address has already been added to Rule"},
      {Dialog::kIpAddress, Dialog::kAdd, "", "10.0.0.6", ""},
      {Dialog::kIqn, Dialog::kAdd, "", "", "IQN is empty"},
      {Dialog::kIqn, Dialog::kAdd, "", "iqn.2003-01.test:node1", "IQN using Name has already been added to Rule"},
      {Dialog::kIqn, Dialog::kAdd, "", "IQN.2003-01.TEST:NODE1", "IQN has invalid Format"},
      {Dialog::kIqn, Dialog::kAdd, "", "iqn.2003-01.test:node2", ""},
      {Dialog::kIqn, Dialog::kModify, "iqn.2003-01.test:node1", "iqn.2003-01.test:node1", ""},  // unchanged
      {Dialog::kDnsName, Dialog::kAdd, "", "", "DNS Name is empty"},
      {Dialog::kDnsName, Dialog::kAdd, "", "HOST01", "DNS using Name has already been added to Rule"},
      {Dialog::kDnsName, Dialog::kAdd, "", "10.0.0.5", ""},  // an address's text is another kind's
      {Dialog::kDnsName, Dialog::kAdd, "", "a|b", "An entry must not hold '|', a double quote or a control character"},
      {Dialog::kDnsName, Dialog::kAdd, "", "a\tb", "An entry must not hold '|', a double quote or a control character"},
      {Dialog::kDnsName, Dialog::kAdd, "", "a\"b", "An entry must not hold '|', a double quote or a control character"},
      {Dialog::kDnsName, Dialog::kAdd, "", " spaced ", ""},
      {Dialog::kTargetName, Dialog::kAdd, "", "", "Target Name is empty"},
      {Dialog::kTargetName, Dialog::kAdd, "", "IQN.T1", "Target using Name has already been added to Rule"},
      {Dialog::kTargetName, Dialog::kAdd, "", "iqn.t1|iqn.t2", "An entry must not hold '|', a double quote or a control character"},
      {Dialog::kTargetName, Dialog::kModify, "iqn.t1", "IQN.T1", ""},
      {Dialog::kInterfaceAddress, Dialog::kAdd, "", "", "Interface Address is not set"},
      {Dialog::kInterfaceAddress, Dialog::kAdd, "", "eth0", "Interface Address has invalid Format"},
      {Dialog::kInterfaceAddress, Dialog::kAdd, "", "10.0.0.1", "Interface Address has already been added to Rule"},
      {Dialog::kInterfaceAddress, Dialog::kAdd, "", "10.0.0.2", ""},
  };
  // All cases share one rule. An accepted entry is returned by the dialog and not put into the
  // rule, so no case changes what a later one is compared with.
  const SharedPtr<ACLRule> rule = RuleWithEntries();
  for (const Case& c : cases) {
    const std::string label = std::to_string(c.kind) + " '" + c.typed + "'";
    // A new script for each case keeps the list of shown messages, and any answer left unused,
    // from carrying over to the next.
    ui::testing::ModalScript script;
    // The answer is optional, because an accepted entry shows no message.
    script.AnswerTaskDialog(Press(ui::id::kOk), ui::testing::kMayNotCome);
    script.AnswerDialog([&](ui::Dialog& shown) {
      auto& dialog = static_cast<Dialog&>(shown);
      EXPECT_EQ(dialog.GetEnteredText(), c.start) << label;
      dialog.SetDlgItemText(dialog.GetInputId(), c.typed);
      dialog.PressButton(ui::id::kOk);
      // A refused OK leaves the result at 0 and the dialog open. Ending it here lets DoModal
      // return, and turns a refusal into kCancel for the check below.
      if (dialog.result() == 0) dialog.EndDialog(ui::id::kCancel);  // refused: still open
    });
    Dialog dialog(c.kind, c.start, rule, c.mode);
    const int result = dialog.DoModal();
    const bool taken = std::string(c.message).empty();
    EXPECT_EQ(result, taken ? ui::id::kOk : ui::id::kCancel) << label;
    if (taken) {
      EXPECT_EQ(dialog.GetEntryText(), c.typed) << label;
      EXPECT_TRUE(script.task_dialogs_shown().empty()) << label;
    } else {
      ASSERT_EQ(script.task_dialogs_shown().size(), 1u) << label;
      EXPECT_EQ(script.task_dialogs_shown()[0].title, "ACL Rule Error") << label;
      // The two parts are joined, so the check does not depend on which of them carries the
      // message.
      EXPECT_EQ(script.task_dialogs_shown()[0].main_instruction + script.task_dialogs_shown()[0].content, c.message)
          << label;
      // After a refusal the entry text is still the one the dialog started with, not the rejected
      // input.
      EXPECT_EQ(dialog.GetEntryText(), c.start) << label;
    }
  }
  EXPECT_EQ(rule->GetSources()->size(), 3u) << "the dialog only reads the rule";
}

TEST_F(AccessRulesEntryDialog, TheTitleFollowsTheModeAndTheComboOffersTheSuggestionsUpTo256Characters) {
  ui::testing::ModalScript script;
  std::vector<std::string> titles;
  std::vector<std::string> offered;
  std::size_t typedLength = 0;
  // Answers are used in the order they are queued: this one serves the Add IQN dialog and the next
  // one the Modify Target Name dialog. What they collect is compared after both have closed.
  script.AnswerDialog([&](ui::Dialog& shown) {
    auto& dialog = static_cast<Dialog&>(shown);
    titles.push_back(dialog.GetText());
    auto* combo = dialog.GetControl<ui::ComboBox>(dialog.GetInputId());
    ASSERT_NE(combo, nullptr);
    for (int i = 0; i < combo->GetCount(); ++i) offered.push_back(combo->GetLBText(i));
    // 300 characters are set to go past the limit; 256 are expected to remain.
    combo->SetText(std::string(300, 'x'));
    typedLength = combo->GetText().size();
    combo->SetText("iqn.2026-12.local.lumivane:b");
    EXPECT_TRUE(ui::testing::SaveScreenshot(dialog, ui::testing::ScreenshotPath("dialogs", "access_rule_entry")));
    dialog.EndDialog(ui::id::kCancel);
  });
  script.AnswerDialog([&](ui::Dialog& shown) {
    titles.push_back(shown.GetText());
    shown.EndDialog(ui::id::kCancel);
  });
  Dialog adding(Dialog::kIqn, "", RuleWithEntries(), Dialog::kAdd);
  // The suggestions have to be in place before DoModal, which fills the box. They are given as b,
  // a and expected back as a, b.
  adding.GetSuggestions() = {"iqn.2026-12.local.lumivane:b", "iqn.2026-12.local.lumivane:a"};
  EXPECT_EQ(adding.DoModal(), ui::id::kCancel);
  // The temporary dialog lives until the end of the full expression, so it outlasts its modal run.
  EXPECT_EQ(Dialog(Dialog::kTargetName, "iqn.t1", RuleWithEntries(), Dialog::kModify).DoModal(), ui::id::kCancel);
  EXPECT_EQ(titles, (std::vector<std::string>{"Add IQN", "Modify Target Name"}));
  EXPECT_EQ(offered, (std::vector<std::string>{"iqn.2026-12.local.lumivane:a", "iqn.2026-12.local.lumivane:b"}))
      << "the box sorts";
  EXPECT_EQ(typedLength, 256u);
}

}  // namespace

namespace {

class DialogLeftPartsRuleDialog : public AccessRulesEntryDialogBase {};

TEST_F(DialogLeftPartsRuleDialog, ResizedTheRuleDialogKeepsItsControlsAnchoredToItsCorners) {
  const HostID server("", "10.0.0.5", "3261");
  ACLRulePropertiesDialog dialog(server, ACLRulePropertiesDialog::kNewRule);
  struct Anchored {
    int id;
    // Equal values for opposite edges mean the control moved, a change of only the right or bottom
    // edge means it grew. The OK button's {100, 60, 100, 60} is a pure move, while the tabs' {0,
    // 0, 100, 60} stretch both ways.
    int dx[4];  // how far left, top, right and bottom move for a change of 100 x 60
  };
  const Anchored anchored[] = {
      {ACLRulePropertiesDialog::kName, {0, 0, 100, 0}},
      {ACLRulePropertiesDialog::kTabs, {0, 0, 100, 60}},
      {ACLRulePropertiesDialog::kAllow, {0, 60, 0, 60}},
      {ui::id::kOk, {100, 60, 100, 60}},
      {ui::id::kCancel, {100, 60, 100, 60}},
      {ACLRulePropertiesDialog::kNameLabel, {0, 0, 0, 0}},
  };
  ui::testing::ModalScript script;
  script.AnswerDialog([&](ui::Dialog& shown) {
    std::vector<ui::Rect> before;
    // The rectangles are taken before the resize and in the table's order, so before[i] belongs to
    // anchored[i].
    for (const Anchored& a : anchored) before.push_back(shown.GetDlgItem(a.id)->GetRect());
    const ui::Rect frame = shown.GetRect();
    shown.Resize(frame.Width() + 100, frame.Height() + 60);
    // Messages are pumped until the frame has its new width, so the controls are not measured
    // before the resize has taken effect.
    ASSERT_TRUE(ui::testing::PumpUntil([&] { return shown.GetRect().Width() == frame.Width() + 100; }));
    for (std::size_t i = 0; i < std::size(anchored); ++i) {
      const ui::Rect after = shown.GetDlgItem(anchored[i].id)->GetRect();
      // Each edge is compared with its own earlier position, so the test needs no knowledge of the
      // template's coordinates. A failure names the control's id.
      EXPECT_EQ(after.left - before[i].left, anchored[i].dx[0]) << anchored[i].id;
      EXPECT_EQ(after.top - before[i].top, anchored[i].dx[1]) << anchored[i].id;
      EXPECT_EQ(after.right - before[i].right, anchored[i].dx[2]) << anchored[i].id;
      EXPECT_EQ(after.bottom - before[i].bottom, anchored[i].dx[3]) << anchored[i].id;
    }
    EXPECT_TRUE(ui::testing::SaveScreenshot(shown, ui::testing::ScreenshotPath("dialogs", "acl_rule_resized")));
    shown.EndDialog(ui::id::kCancel);
  });
  dialog.DoModal();
  // The checks above live in the answer. Without this line the test would also pass if the dialog
  // never opened and none of them ran.
  EXPECT_EQ(script.unanswered(), 0);
}

}  // namespace
