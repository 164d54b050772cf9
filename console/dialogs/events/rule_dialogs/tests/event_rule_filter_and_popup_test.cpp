// The rule dialog's Filter page and the event pop-up options dialog in real windows under the
// offscreen platform: the masks a new, a modified and a set rule give, the all-sources box, the
// refusal of a rule without source, and the pop-up options' defaults, boxes and refusal, read
// back per server key from the configuration file.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/controller/tests/console_for_tests.h"
#include "console/dialogs/events/rule_dialogs/event_popup_option_dialog.h"
#include "console/dialogs/events/rule_dialogs/event_rule_descriptor_dialog.h"
#include "console/dialogs/events/rule_dialogs/tests/rule_dialog_driver.h"
#include "console/model/configuration_manager.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/events/rules/server_event_rules.h"
#include "console/model/server_authentication.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/services/notifications/notification_manager.h"
#include "console/services/options/options_notification.h"
#include "console/shell/console_images.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/testing/modal_script.h"
#include "platform/ui/testing/screenshot.h"

namespace {

using Filter = EventRuleFilterDialog;

// The buttons CheckedRadio looks through, in the order in which it does.
constexpr int kRadios[] = {Filter::kAllEvents, Filter::kErrorsAndWarnings, Filter::kErrors};

// Parses a one-rule reply, so the rule is made the way a server's rule is and no connection is
// needed. The default type has no settings, which lets OK pass without filling any row.
SharedPtr<ServerEventRuleDescriptor> RuleWith(int code, int severity, const std::string& type = "eventlog") {
  ServerEventRules rules;
  rules.LoadFromReply("<response><Action><type>" + type + "</type><cookie>4</cookie><maskCode>" +
                          std::to_string(code) + "</maskCode><maskSeverity>" + std::to_string(severity) +
                          "</maskSeverity></Action></response>",
                      {});
  // The shared pointer keeps the rule alive after the local list is gone.
  return rules.GetRule(0);
}

// Registers a connection under a host name without starting a server for it: these dialogs are
// opened, changed and closed without one.
class EventRulesDialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetUpConsoleForTests();
    UseConsoleThemeIcons();
  }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  void SetUp() override {
    SharedPtr<ServerAuthentication> basic(new ServerAuthentication());
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, basic, "root", {}, false));
  }
  // Removes the connection again, so that each test can add the same host anew.
  void TearDown() override { GetConnectionsStorage().RemoveConnection(host_); }
  // Runs `dialog` with `answer` in its modal loop (a dialog it leaves open is then cancelled).
  int Run(ui::Dialog& dialog, std::function<void(ui::Dialog&)> answer) {
    script_.AnswerDialog([answer](ui::Dialog& shown) {
      answer(shown);
      // Result 0 means still open, as after a refused OK. Without the cancel the modal loop would
      // not end. A dialog that has closed keeps its result.
      if (shown.result() == 0) shown.EndDialog(ui::id::kCancel);
    });
    return dialog.DoModal();
  }
  // Returns 0 when no button is checked. That is an expected state and not an error: a severity
  // mask that fits none of the three choices shows none.
  static int CheckedRadio(const Filter& page) {
    for (int id : kRadios) {
      if (page.IsDlgButtonChecked(id) != 0) return id;
    }
    return 0;
  }

  // The name alone serves as the key of the pop-up options; the port is not part of it.
  HostID host_{"filters.local", "3261"};
  ui::testing::ModalScript script_;
};

TEST_F(EventRulesDialogs, TheFilterPageShowsAndWritesTheRulesMasks) {
  // One row of the table. The shown radio and the all-sources box are checked as the dialog opens,
  // then the change, if there is one, is made, and the two masks are what OK must have written. A
  // shownRadio of 0 stands for no button checked.
  struct Case {
    const char* what;
    int mode;
    SharedPtr<ServerEventRuleDescriptor> rule;
    int shownRadio;
    bool allSources;
    std::function<void(Filter&)> change;
    int code, severity;
  } cases[] = {
      {"a new rule", EventRuleDescriptorDialog::kAddRule, {}, Filter::kAllEvents, true, {}, 0xFE, 0x0E},
      {"errors and warnings of two sources", EventRuleDescriptorDialog::kModifyRule, RuleWith(0x12, 0x0C),
       Filter::kErrorsAndWarnings, false, {}, 0x12, 0x0C},
      {"no error bit", EventRuleDescriptorDialog::kModifyRule, RuleWith(0x02, 0x06), 0, false, {}, 0x02, 0x08},
      {"only errors", EventRuleDescriptorDialog::kModifyRule, RuleWith(0xFE, 0x08), Filter::kErrors, true, {}, 0xFE,
       0x08},
      {"replication alone", EventRuleDescriptorDialog::kAddRule, {}, Filter::kAllEvents, true,
       [](Filter& page) {
         page.CheckDlgButton(Filter::kAllSources, 0);
         page.OnAllSourcesClicked();
         page.GetControl<ui::ListView>(Filter::kSourcesList)->ClickCheckBox(6);
       },
       0x80, 0x0E},
  };
  // Kept for the check after the loop. This rule has severity 0x06, without the error bit 0x08, so
  // no button is shown. OK without a choice then writes 0x08, which makes it the case where a
  // dialog writing into the given rule would show.
  const SharedPtr<ServerEventRuleDescriptor> withoutErrorBit = cases[2].rule;
  for (const Case& c : cases) {
    // The masks shown are those of the rule given. In the second case 0x12 = 0x02 | 0x10 checks
    // sources 0 and 3, so the all-sources box stays clear, while 0xFE in the fourth checks all
    // seven and the box with them.
    EventRuleDescriptorDialog dialog(c.mode, c.rule, host_);
    const int result = Run(dialog, [&](ui::Dialog& shown) {
      auto& rule = static_cast<EventRuleDescriptorDialog&>(shown);
      Filter& page = rule.filter_page();
      EXPECT_EQ(CheckedRadio(page), c.shownRadio) << c.what;
      EXPECT_EQ(page.IsDlgButtonChecked(Filter::kAllSources), c.allSources ? 1 : 0) << c.what;
      rule.action_page().SelectKind(1);  // the system log: no settings to give
      // Made after the checks of the opening state. The last case clears all sources and checks
      // item 6, whose bit is 0x02 << 6 = 0x80.
      if (c.change) c.change(page);
      // True for the first case only: the last one has no rule either, but it has a change.
      if (c.rule.Get() == nullptr && !c.change) {
        EXPECT_TRUE(ui::testing::SaveScreenshot(shown, controls_testing::ScreenshotPath("event_rule_filter_tab")));
      }
      shown.PressButton(ui::id::kOk);
    });
    ASSERT_EQ(result, ui::id::kOk) << c.what;
    EXPECT_EQ(dialog.GetFilter()->GetMaskCode(), c.code) << c.what;
    EXPECT_EQ(dialog.GetFilter()->GetMaskSeverity(), c.severity) << c.what;
    // The dialog wrote its copy: the caller's rule keeps its masks.
    if (c.rule.Get() != nullptr) {
      // Compares the pointers and not the masks, since most cases write back the masks they were
      // given and equal values would prove nothing.
      EXPECT_NE(c.rule->GetFilter().Get(), dialog.GetFilter().Get()) << c.what;
    }
  }
  EXPECT_EQ(withoutErrorBit->GetFilter()->GetMaskSeverity(), 0x06) << "the given rule is untouched";
}

// Follows the link between box and list in both directions: clicks in the list set or clear the
// box, and the box's handler sets or clears the list.
TEST_F(EventRulesDialogs, TheAllSourcesBoxFollowsTheSourcesAndARuleWithoutSourceIsRefused) {
  EventRuleDescriptorDialog dialog(EventRuleDescriptorDialog::kAddRule, {}, host_);
  // One answer for the one message expected. It must be waiting before OK is pressed below.
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  Run(dialog, [&](ui::Dialog& shown) {
    auto& rule = static_cast<EventRuleDescriptorDialog&>(shown);
    Filter& page = rule.filter_page();
    auto* sources = page.GetControl<ui::ListView>(Filter::kSourcesList);
    ASSERT_EQ(sources->GetItemCount(), Filter::kSourceCount);
    EXPECT_EQ(sources->GetItemText(3, 0), "Mirror plugin");
    sources->ClickCheckBox(3);
    EXPECT_EQ(page.IsDlgButtonChecked(Filter::kAllSources), 0) << "one source unchecked";
    // With the seventh source checked again the list is complete, and the box comes back without
    // being clicked itself.
    sources->ClickCheckBox(3);
    EXPECT_EQ(page.IsDlgButtonChecked(Filter::kAllSources), 1) << "the last one checked again";
    page.CheckDlgButton(Filter::kAllSources, 0);
    page.OnAllSourcesClicked();
    EXPECT_EQ(page.CheckedCodeMask(), 0);
    // The system log has no settings to fill in, so the missing source is the only ground for
    // refusal.
    rule.action_page().SelectKind(1);
    shown.PressButton(ui::id::kOk);
    EXPECT_EQ(shown.result(), 0) << "the dialog stays open";
  });
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content, "Event Source is not specified");
  // Validation comes before writing, so a refused OK leaves the filter of a new rule at its
  // initial 0, even though the page had opened with all sources checked.
  EXPECT_EQ(dialog.GetFilter()->GetMaskCode(), 0) << "the filter is not written";
  EXPECT_EQ(dialog.GetFilter()->GetMaskSeverity(), 0);
}

// The given rule is of the mail kind but carries no mail settings. An added rule with empty
// settings would be refused, so passing here depends on the mode.
TEST_F(EventRulesDialogs, SetModeOffersOnlyAllEventsAndTakesAnActionWithoutValues) {
  EventRuleDescriptorDialog dialog(EventRuleDescriptorDialog::kSetRule, RuleWith(0x02, 0x0E, "smtp"), host_);
  const int result = Run(dialog, [&](ui::Dialog& shown) {
    auto& rule = static_cast<EventRuleDescriptorDialog&>(shown);
    EXPECT_EQ(shown.GetText(), "Set Event Notification Rule");
    Filter& page = rule.filter_page();
    // The group frame, the box and the list have to go together, or a part of the source choice
    // would remain on the page.
    for (int id : {Filter::kSourcesGroup, Filter::kAllSources, Filter::kSourcesList}) {
      EXPECT_FALSE(page.GetDlgItem(id)->IsVisible()) << id;
    }
    EXPECT_FALSE(page.GetDlgItem(Filter::kErrorsAndWarnings)->IsEnabled());
    EXPECT_FALSE(page.GetDlgItem(Filter::kErrors)->IsEnabled());
    EXPECT_TRUE(page.GetDlgItem(Filter::kAllEvents)->IsEnabled());
    EXPECT_EQ(page.GetDlgItemText(Filter::kErrorsAndWarnings), "All Events");
    EXPECT_EQ(rule.action_page().selected_kind(), "smtp");
    shown.PressButton(ui::id::kOk);
  });
  EXPECT_EQ(result, ui::id::kOk) << "empty e-mail settings pass in set mode";
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
}

TEST_F(EventRulesDialogs, PopupOptionsStartFromTheDefaultsAndAreStoredPerServer) {
  EventPopupOptionDialog dialog(host_, "IDS_HOST_CFG_PAGE_EVENT_POPUP_CONFIG");
  // The host's name without its port 3261, and the key under which the options are read back
  // below.
  EXPECT_EQ(dialog.server_key(), "filters.local");
  // Reads the boxes in a fixed order: show, all, info, warnings, errors. The five-number lists
  // below follow it.
  const auto states = [](const ui::Dialog& shown) {
    std::vector<int> checked;
    for (int id : {EventPopupOptionDialog::kShow, EventPopupOptionDialog::kAll, EventPopupOptionDialog::kInfo,
                   EventPopupOptionDialog::kWarnings, EventPopupOptionDialog::kErrors}) {
      checked.push_back(shown.IsDlgButtonChecked(id));
    }
    return checked;
  };
  // Answers the single refusal, which comes when OK is pressed with no kind checked.
  script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
  const int result = Run(dialog, [&](ui::Dialog& shown) {
    EXPECT_EQ(shown.GetText(), "Event Popup Options");
    EXPECT_EQ(states(shown), (std::vector<int>{1, 0, 0, 1, 1})) << "a server never configured";
    EXPECT_TRUE(ui::testing::SaveScreenshot(shown, controls_testing::ScreenshotPath("popup_options")));
    shown.PressButton(EventPopupOptionDialog::kShow);
    EXPECT_EQ(states(shown), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_FALSE(shown.GetDlgItem(EventPopupOptionDialog::kErrors)->IsEnabled());
    // Clearing "show" has forgotten the earlier choice: warnings were on before and do not come
    // back.
    shown.PressButton(EventPopupOptionDialog::kShow);
    EXPECT_EQ(states(shown), (std::vector<int>{1, 0, 0, 0, 1})) << "show again checks the errors only";
    shown.PressButton(EventPopupOptionDialog::kAll);
    EXPECT_EQ(states(shown), (std::vector<int>{1, 1, 1, 1, 1}));
    shown.PressButton(EventPopupOptionDialog::kInfo);
    EXPECT_EQ(states(shown), (std::vector<int>{1, 0, 0, 1, 1})) << "info off takes the all box with it";
    // Starting from 1, 0, 0, 1, 1, these two clicks leave "show" alone, the state that OK refuses.
    shown.PressButton(EventPopupOptionDialog::kWarnings);
    shown.PressButton(EventPopupOptionDialog::kErrors);
    shown.PressButton(ui::id::kOk);
    EXPECT_EQ(shown.result(), 0) << "show without a kind is refused";
    // One kind is enough. The state is now 1, 0, 1, 0, 0, and this is what gets stored.
    shown.PressButton(EventPopupOptionDialog::kInfo);
    shown.PressButton(ui::id::kOk);
  });
  ASSERT_EQ(result, ui::id::kOk);
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content, "Event Notification is not specified");

  // The file holds the server's flags: read back after the memory was changed.
  OptionsNotification& options = GetConfigurationManager().GetNotificationOptions();
  ASSERT_TRUE(GetConfigurationManager().SaveConfiguration());
  // Sets all flags in memory after the save. If the load took nothing from the file, the ones
  // would still be there and the comparison would fail.
  options.SetPopupSettings("filters.local", 1, 1, 1, 1, 1);
  GetConfigurationManager().LoadConfiguration();
  const OptionsNotification::PopupSettings stored = options.GetPopupSettings("filters.local");
  EXPECT_EQ((std::vector<int>{stored.show, stored.allevent, stored.info, stored.warning, stored.error}),
            (std::vector<int>{1, 0, 1, 0, 0}));

  // The stored flags open the dialog again; Cancel stores nothing.
  EventPopupOptionDialog again(host_, "IDS_HOST_CFG_PAGE_EVENT_POPUP_CONFIG");
  // The dialog opens with the stored 1, 0, 1, 0, 0 and not with the defaults 1, 0, 0, 1, 1.
  Run(again, [&](ui::Dialog& shown) {
    EXPECT_EQ(states(shown), (std::vector<int>{1, 0, 1, 0, 0}));
    shown.PressButton(EventPopupOptionDialog::kShow);
    shown.PressButton(ui::id::kCancel);
  });
  // "Show" was cleared before Cancel, so a dialog that wrote its boxes at each click would have
  // left 0 here.
  EXPECT_EQ(options.GetPopupSettings("filters.local").show, 1);
}

}  // namespace
