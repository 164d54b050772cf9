// The event rule dialogs in real windows under the offscreen platform against a whole storage
// node on loopback in the test's process (with the mirror plug-in's file browser): rules added,
// changed and removed through the dialogs and read back from the node, a text-file rule whose
// file is chosen in "Event Logs" receiving the line of a device added afterwards, and the kinds
// an appliance offers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/dialogs/events/rule_dialogs/event_rule_descriptor_dialog.h"
#include "console/dialogs/events/rule_dialogs/tests/rule_dialog_driver.h"
#include "console/dialogs/events/rule_dialogs/tests/rules_on_the_node.h"
#include "console/dialogs/events/rule_list/server_events_config_list_ctrl.h"
#include "console/dialogs/image_browser/open_image_dialog.h"
#include "console/model/events/rules/server_event_rule_actions_storage.h"
#include "console/model/events/rules/server_event_rules.h"
#include "console/model/group.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/model/server_authentication.h"
#include "console/model/target.h"
#include "console/model/testing/image_file_device.h"
#include "control_client/facade/facade_commands.h"
#include "console/controller/snapin_item.h"
#include "console/pages/controls/tests/controls_test_support.h"
#include "console/shell/console_images.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/property_grid/property_grid.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/tabs/tab_control.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using rule_dialog_testing::Fill;
using rule_dialog_testing::RowCaptions;

// Takes one rule the whole way: built in the dialog, sent by the controller, read back from the
// node, then set off by a device added last. Each stage uses the path the browser gave, so a
// failure shows which stage lost it.
TEST_F(EventRulesOnTheNode, ATextFileRuleChosenInEventLogsReceivesTheLineOfADeviceAddedAfterwards) {
  EventRuleDescriptorDialog dialog(EventRuleDescriptorDialog::kAddRule, {}, host_);
  std::string chosen;
  ASSERT_EQ(Run(dialog,
                [&](EventRuleDescriptorDialog& shown) {
                  EventRuleActionDialog& page = shown.action_page();
                  shown.tabs()->SetCurSel(1);
                  const std::vector<std::string>& kinds = page.kind_names();
                  // Guards the range below: begin() + 3 is valid only with three kinds or more. A
                  // failed ASSERT leaves just this lambda, not the test.
                  ASSERT_GE(kinds.size(), 3u);
                  EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + 3),
                            (std::vector<std::string>{"smtp", "eventlog", "textfile"}));
                  EXPECT_NE(std::find(kinds.begin(), kinds.end(), "journal"), kinds.end()) << "the node's own kind";
                  // Index 2 is "textfile" in the order checked above. Selecting a kind rebuilds
                  // the rows, so the row is fetched only afterwards.
                  page.SelectKind(2);
                  EXPECT_EQ(RowCaptions(page), (std::vector<std::string>{"File Name on Lumivane Server"}));
                  ui::PropertyItem& row = *page.Rows().front();
                  ASSERT_TRUE(row.HasBrowseButton());
                  // The answer has to be queued before PressBrowse, since the browse handler runs
                  // the browser modally and returns only once it is closed.
                  script_.AnswerDialog([&](ui::Dialog& browser) {
                    auto& files = static_cast<COpenImageDialog&>(browser);
                    // A failed ASSERT returns from the function it stands in. This inner lambda
                    // confines that return, so the closing line after it is still reached.
                    [&] {
                      ASSERT_EQ(files.root_nodes().size(), 1u) << "the event logs' folder alone";
                      files.SelectTreeItem(files.root_nodes().front());
                      ASSERT_NE(files.current_folder().Get(), nullptr);
                      EXPECT_EQ(files.current_folder()->path, "Event Logs\\");
                      files.SetDlgItemText(COpenImageDialog::kFileNameBox, "rules.log");
                      files.OnOpen();
                    }();
                    // Result 0 means the browser is still open. Cancelling it lets the modal loop
                    // end, while a browser that OnOpen has closed keeps its own result.
                    if (browser.result() == 0) browser.EndDialog(ui::id::kCancel);
                  });
                  row.PressBrowse();
                  // PressBrowse has returned, so the row now holds the browser's path, or its
                  // former value if the browser was cancelled.
                  chosen = row.value();
                  EXPECT_TRUE(ui::testing::SaveScreenshot(shown, controls_testing::ScreenshotPath("event_rule_action_tab")));
                  shown.PressButton(ui::id::kOk);
                }),
            ui::id::kOk);
  // The folder's path "Event Logs\" and the typed name "rules.log", joined without a further
  // separator.
  EXPECT_EQ(chosen, "Event Logs\\rules.log");
  // The order of the templates shows that the browser was opened from within the rule dialog, and
  // that no third dialog came up.
  EXPECT_EQ(script_.dialogs_shown(),
            (std::vector<int>{EventRuleDescriptorDialog::kTemplate, COpenImageDialog::kTemplateId}));

  std::string error;
  // OK only fills the dialog's filter and action. The node learns of the rule through this call.
  ASSERT_TRUE(controller_.AddEventRule(host_, *dialog.GetFilter(), *dialog.GetAction(), error)) << error;
  const SharedPtr<ServerEventRules> rules = ReadBack();
  ASSERT_EQ(rules->GetCount(), 1);
  EXPECT_EQ(rules->GetRule(0)->GetAction()->GetType(), "textfile");
  EXPECT_EQ(rules->GetRule(0)->GetAction()->GetPlugin()->GetPropertyValue("filename"), chosen);
  // All seven sources: SourceBit runs from 0x02 << 0 = 0x02 to 0x02 << 6 = 0x80, and the bits
  // together give 0xFE.
  EXPECT_EQ(rules->GetRule(0)->GetFilter()->GetMaskCode(), 0xFE);
  // "All events" sets the three severity bits 0x02, 0x04 and 0x08, together 0x0E.
  EXPECT_EQ(rules->GetRule(0)->GetFilter()->GetMaskSeverity(), 0x0E);
  EXPECT_EQ(list_.GetRowCount(), 1);

  // Added only once the rule is on the node, so that the rule is there to take the device's event.
  ASSERT_TRUE(console_testing::AddImageFileDevice(host_, "ruled", "C:\\ruled.img", 1));
  // The node runs in this process on a local data directory, so its "Event Logs" folder can be
  // opened directly, as volumes/C/EventLogs.
  std::ifstream file(data_.path() + "/volumes/C/EventLogs/rules.log");
  std::string line;
  // Read without waiting: the line has to be in the file by the time the add has returned.
  ASSERT_TRUE(std::getline(file, line)) << "the device's event reached " << chosen;
  EXPECT_NE(line.find("ruled"), std::string::npos) << line;
}

// The stages build on each other: the rule added first is the one modified, then opened and
// cancelled, then removed. Between them the rules are read back from the node, so the checks see
// what was stored and not what the dialog held.
TEST_F(EventRulesOnTheNode, AMailRuleIsAddedChangedAndRemovedThroughTheDialogs) {
  const std::vector<std::pair<std::string, std::string>> mail = {
      {"ops@local", "san@local"}, {"Event notification", "mail.local"}};
  EventRuleDescriptorDialog add(EventRuleDescriptorDialog::kAddRule, {}, host_);
  ASSERT_EQ(Run(add,
                [&](EventRuleDescriptorDialog& shown) {
                  EventRuleActionDialog& page = shown.action_page();
                  // The rows are addressed by position from here on: 0 recipient, 1 sender, 2
                  // subject, 3 mail server, 4 port. A new rule has its subject and port filled in
                  // already.
                  EXPECT_EQ(page.selected_kind(), "smtp") << "a new rule starts with e-mail";
                  EXPECT_EQ(page.Rows().at(2)->value(), "Event notification");
                  EXPECT_EQ(page.Rows().at(4)->value(), "25");
                  // The subject carries angle brackets and quotes on purpose: settings travel as
                  // XML, and these characters would break or change if they were not escaped on
                  // the way.
                  Fill(page, {"ops@local", "san@local", "Disk <A> 'x'", "127.0.0.1", "2525"});
                  shown.PressButton(ui::id::kOk);
                }),
            ui::id::kOk);
  std::string error;
  ASSERT_TRUE(controller_.AddEventRule(host_, *add.GetFilter(), *add.GetAction(), error)) << error;
  SharedPtr<ServerEventRules> rules = ReadBack();
  ASSERT_EQ(rules->GetCount(), 1);
  const SharedPtr<ServerEventRuleActionPlugin> stored = rules->GetRule(0)->GetAction()->GetPlugin();
  // The markup characters have come back unchanged from the trip to the node and back.
  EXPECT_EQ(stored->GetPropertyValue("subj"), "Disk <A> 'x'");
  EXPECT_EQ(stored->GetPropertyValue("smtpPort"), "2525");
  EXPECT_EQ(list_.GetRowRect(0).Height(), 64);

  // Modify: the list's selected rule, errors and warnings from the system codes only.
  list_.SetFocusedRow(0);
  // Taken before the change, because the controller finds the rule to replace by its old cookie
  // and the changed rule gets a new one.
  const std::string oldCookie = list_.GetSelectedRule()->GetFilter()->GetCookie();
  EventRuleDescriptorDialog modify(EventRuleDescriptorDialog::kModifyRule, list_.GetSelectedRule(), host_);
  ASSERT_EQ(Run(modify,
                [&](EventRuleDescriptorDialog& shown) {
                  EventRuleFilterDialog& filter = shown.filter_page();
                  EXPECT_EQ(filter.CheckedCodeMask(), 0xFE);
                  // The ids from 1172 to 2178 enclose all three radio buttons, so checking one
                  // clears the other two.
                  filter.CheckRadioButton(EventRuleFilterDialog::kAllEvents, EventRuleFilterDialog::kErrors,
                                          EventRuleFilterDialog::kErrorsAndWarnings);
                  // Setting the box does not touch the list. The click handler called next carries
                  // the box's state over to the seven sources and so unchecks them all.
                  filter.CheckDlgButton(EventRuleFilterDialog::kAllSources, 0);
                  filter.OnAllSourcesClicked();
                  auto* sources = filter.GetControl<ui::ListView>(EventRuleFilterDialog::kSourcesList);
                  // Checks the first source alone, whose bit is 0x02 << 0 = 0x02, the code mask
                  // expected after the change.
                  sources->ClickCheckBox(0);
                  EXPECT_EQ(shown.action_page().selected_kind(), "smtp");
                  EXPECT_EQ(shown.action_page().Rows().at(2)->value(), "Disk <A> 'x'") << "the stored settings";
                  shown.action_page().Rows().at(2)->SetValue("Changed");
                  shown.PressButton(ui::id::kOk);
                }),
            ui::id::kOk);
  ASSERT_TRUE(controller_.ModifyEventRule(host_, oldCookie, *modify.GetFilter(), *modify.GetAction(), error)) << error;
  rules = ReadBack();
  ASSERT_EQ(rules->GetCount(), 1) << "the old rule is gone";
  // A new cookie means that cookies kept from before a change no longer name the rule. Callers
  // have to take them from a fresh list.
  EXPECT_NE(rules->GetRule(0)->GetFilter()->GetCookie(), oldCookie);
  EXPECT_EQ(rules->GetRule(0)->GetFilter()->GetMaskCode(), 0x02);
  // Errors and warnings: 0x04 | 0x08 = 0x0C, which is the 0x0E of all events without 0x02.
  EXPECT_EQ(rules->GetRule(0)->GetFilter()->GetMaskSeverity(), 0x0C);
  EXPECT_EQ(rules->GetRule(0)->GetAction()->GetPlugin()->GetPropertyValue("subj"), "Changed");
  // The recipient was not touched in the dialog, so a change to one row must carry the other
  // settings along. The key is spelled this way in the stored settings too.
  EXPECT_EQ(rules->GetRule(0)->GetAction()->GetPlugin()->GetPropertyValue("recepient"), "ops@local");

  // Cancel leaves the list's rule as it was.
  list_.SetFocusedRow(0);
  EventRuleDescriptorDialog cancelled(EventRuleDescriptorDialog::kModifyRule, list_.GetSelectedRule(), host_);
  // The answer presses no button, so the dialog ends by Cancel and not by OK.
  Run(cancelled, [](EventRuleDescriptorDialog& shown) {
    shown.action_page().Rows().at(2)->SetValue("Not kept");
    // Even a page that has been applied writes only to the dialog's own copy of the action. The
    // rule in the list would show "Not kept" if the two shared it.
    shown.action_page().Apply();
  });
  EXPECT_EQ(list_.GetSelectedRule()->GetAction()->GetPlugin()->GetPropertyValue("subj"), "Changed");

  // The cookie comes from the list's present rule, since oldCookie stopped naming it with the
  // change above.
  ASSERT_TRUE(controller_.RemoveEventRule(host_, list_.GetSelectedRule()->GetFilter()->GetCookie(), error)) << error;
  EXPECT_EQ(ReadBack()->GetCount(), 0);
  EXPECT_EQ(list_.GetRowCount(), 0);
}

// Works on a rule parsed from a reply text and never sent to the node. The connection only
// supplies the kinds, among them the node's "journal".
TEST_F(EventRulesOnTheNode, TheActionPagesKindsKeepTheGivenSettingsAndCheckTheirRows) {
  ServerEventRules given;
  // The type is written in capitals and the sender, subject and port are left out, so the rule has
  // just the two settings checked below.
  given.LoadFromReply("<response><Action><type>SMTP</type><cookie>9</cookie><maskCode>2</maskCode><maskSeverity>8"
                      "</maskSeverity><smtpHost>mail.local</smtpHost><recepient>ops@local</recepient></Action>"
                      "</response>",
                      connection_->GetEventActionsStorage());
  ASSERT_EQ(given.GetCount(), 1);
  EventRuleDescriptorDialog dialog(EventRuleDescriptorDialog::kModifyRule, given.GetRule(0), host_);
  Run(dialog, [&](EventRuleDescriptorDialog& shown) {
    EventRuleActionDialog& page = shown.action_page();
    EXPECT_EQ(page.kind_box()->GetCurSel(), 0) << "\"SMTP\" is the e-mail kind in any case";
    EXPECT_TRUE(page.kind_box()->HasItemImage(0));
    page.Rows().at(0)->SetValue("typed@local");
    // Leaving the kind and coming back rebuilds its rows from the rule's settings, which drops
    // whatever was typed in between.
    page.SelectKind(2);
    page.SelectKind(0);
    EXPECT_EQ(page.Rows().at(0)->value(), "ops@local") << "the stored settings again, not the typed ones";
    EXPECT_EQ(page.Rows().at(3)->value(), "mail.local");
    page.SelectKind(1);
    EXPECT_TRUE(page.Rows().empty());
    EXPECT_TRUE(page.Validate()) << "the system log has no settings";
    // The node's own kind stands after the console's three, so it is the last index.
    page.SelectKind(static_cast<int>(page.kind_names().size()) - 1);
    EXPECT_EQ(page.selected_kind(), "journal");
    EXPECT_FALSE(page.Rows().empty());
    // Queued before OK is pressed, because the refusal shows its message modally and needs an
    // answer to go on.
    script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    shown.PressButton(ui::id::kOk);
    EXPECT_EQ(shown.result(), 0) << "the server's kind starts with empty rows";
  });
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content, "Event Action Properties are not specified");
  // Neither the change of kinds nor the refused OK has reached the caller's rule: the dialog works
  // on its own copy.
  EXPECT_EQ(given.GetRule(0)->GetAction()->GetPlugin()->GetPropertyValue("recepient"), "ops@local");
}

}  // namespace

namespace {

using storage_service::control::ControlReply;
using test_support::ScriptedControlPeer;

// Login hands this text back, and ParseIdentification turns it into the product descriptor that
// marks the connection as an appliance.
constexpr char kApplianceGreeting[] = "200 Lumivane Storage Service v8.0.0.1 (Build 1, [LumivaneVSA], Linux)";

// The scripted peer greets as an appliance and describes one kind of its own.
class EventRulesOnAnAppliance : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SetUpConsoleForTests();
    UseConsoleThemeIcons();
  }
  static void TearDownTestSuite() { DestroyNotificationManager(); }
  // Builds a logged-in connection by hand. The order matters: the peer must run before its address
  // and port can be used, its reply must be scripted before the kinds are asked for, and Login
  // must deliver the greeting before the product descriptor can be parsed from it.
  void SetUp() override {
    LumivaneFacade::Initialise(Profile::kConsole);
    test_support::ControlPeerOptions options;
    options.greeting = kApplianceGreeting;
    peer_ = std::make_unique<ScriptedControlPeer>(std::move(options));
    std::string error;
    ASSERT_TRUE(peer_->Start(&error)) << error;
    ControlReply kinds;
    kinds.xmlBody =
        "<response><NotificationPlugin><symlink>snmptrap</symlink><description>Send SNMP Trap</description>"
        "<property><name>community</name><description>Community</description></property>"
        "</NotificationPlugin>"
        // Kinds named like the console's own, or not at all, are no kinds of the appliance's.
        "<NotificationPlugin><symlink>TextFile</symlink><description>Files</description></NotificationPlugin>"
        "<NotificationPlugin><symlink>SMTP</symlink><description>Mail again</description></NotificationPlugin>"
        "<NotificationPlugin><symlink></symlink><description>Nameless</description></NotificationPlugin>"
        "</response>";
    // Matched by prefix, so the reply also serves a command that goes on after these words.
    peer_->Reply(ScriptedControlPeer::Match::kPrefix, "list -what:\"notificationtypes\"", kinds);
    host_ = HostID(peer_->address(), std::to_string(peer_->control_port()));
    CLVResponse login;
    std::string greeting;
    ASSERT_EQ(LumivaneFacade::Login(host_, &login, "root", peer_->password(), 0, &greeting), 0);
    SharedPtr<ServerAuthentication> basic(new ServerAuthentication());
    ASSERT_TRUE(GetConnectionsStorage().AddConnection(host_, basic, "root", {}, false));
    connection_ = GetConnectionsStorage().FindConnection(host_);
    connection_->SetProductDescriptor(LumivaneProductDescriptor::ParseIdentification(greeting));
    CLVResponse types;
    ASSERT_EQ(LumivaneFacade::GetListNotificationTypes(host_, &types), 0);
    // Of the four kinds in the reply only "snmptrap" is kept, as the test below checks through the
    // dialog.
    connection_->GetEventActionsStorage()->Load(types.GetXmlText());
  }
  // Takes things down in reverse: the connection leaves the storage first, then the facade shuts
  // down, and the peer goes last, so that it outlives both of its users. This runs after a failed
  // SetUp as well.
  void TearDown() override {
    GetConnectionsStorage().RemoveConnection(host_);
    LumivaneFacade::Shutdown();
    peer_.reset();
  }

  std::unique_ptr<ScriptedControlPeer> peer_;
  HostID host_;
  SharedPtr<Connection> connection_;
  ui::testing::ModalScript script_;
};

// The console's "eventlog" and "textfile" are absent here, although a plain node offers both.
TEST_F(EventRulesOnAnAppliance, OnlyMailAndTheAppliancesOwnKindsAreOffered) {
  ASSERT_NE(connection_->GetVSAServer().Get(), nullptr) << "the greeting named the appliance";
  EventRuleDescriptorDialog dialog(EventRuleDescriptorDialog::kAddRule, {}, host_);
  // Queued ahead of DoModal, which blocks until this answer has closed the dialog.
  script_.AnswerDialog([](ui::Dialog& shown) {
    EventRuleActionDialog& page = static_cast<EventRuleDescriptorDialog&>(shown).action_page();
    // A failed check still closes the dialog, so the test ends.
    [&] {
      EXPECT_EQ(page.kind_names(), (std::vector<std::string>{"smtp", "snmptrap"}));
      ASSERT_EQ(page.kind_box()->GetCount(), 2);
      EXPECT_EQ(page.kind_box()->GetLBText(0), "Send E-Mail");
      EXPECT_EQ(page.kind_box()->GetLBText(1), "Send SNMP Trap") << "the server's description, as it stands";
      // Index 1 is the appliance's kind here, whereas on the node the same index is the system
      // log. Positions hold only for one kind of server.
      page.SelectKind(1);
      // The row's caption is the property's description, "Community", and not its name,
      // "community".
      EXPECT_EQ(RowCaptions(page), (std::vector<std::string>{"Community"}));
    }();
    shown.EndDialog(ui::id::kCancel);
  });
  EXPECT_EQ(dialog.DoModal(), ui::id::kCancel);
  EXPECT_EQ(peer_->CountLines("eventaction"), 0u) << "the dialog itself sends nothing";
}

}  // namespace
