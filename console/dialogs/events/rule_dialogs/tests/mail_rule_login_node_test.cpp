// An e-mail rule that logs on to its mail server, changed through the rule dialog against a whole
// node whose mails go to a scripted mail server that takes them only after that login: the page
// shows the login under its yes/no row with the password as stars, and a change keeps the login,
// the password the console never saw and the settings it has no row for, unless the user changes
// them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/dialogs/events/rule_dialogs/tests/rule_dialog_driver.h"
#include "console/dialogs/events/rule_dialogs/tests/rules_on_the_node.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade_commands.h"
#include "platform/storage_service/node/storage_node.h"
#include "platform/ui/property_grid/property_grid.h"
#include "platform/ui/tabs/tab_control.h"
#include "platform/ui/testing/screenshot.h"
#include "tests/support/file_lines.h"
#include "tests/support/smtp_receiver/smtp_receiver.h"

namespace {

using rule_dialog_testing::RowCaptions;
using test_support::SmtpReceiver;

constexpr char kPassword[] = "open Sesame 77";  // blanks and all, as users pick them
constexpr int kWaitMs = 20'000;

class MailRulesOnTheNode : public EventRulesOnTheNode {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(mail_.Start(&error)) << error;
    mail_.RequireLogin("mailer", kPassword);
    EventRulesOnTheNode::SetUp();
  }
  // The test's mail server speaks no TLS, so the node may log on to it in plain.
  void ShapeNode(storage_service::NodeSettings& settings) override { settings.mail_plain_allowed = true; }

  // An e-mail rule as another client adds it, with the mail server's login and a setting the
  // console has no row for; the node's events of every kind go to it.
  void AddRuleAsAnotherClient() {
    LVCommandBuilder settings("");
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"smtpHost", "127.0.0.1"},
             {"smtpPort", std::to_string(mail_.port())},
             {"recepient", "ops@storage.test"},
             {"mailFrom", "san@storage.test"},
             {"subj", "First subject"},
             {"smtpLogin", "mailer"},
             {"smtpPassword", kPassword},
             {"priority", "high"}}) {
      settings.AddParam(name, value);
    }
    CLVResponse response;
    ASSERT_EQ(LumivaneFacade::AddEventAction(host_, &response, "smtp", "14", "4095", settings.GetXml()), 0);
    ASSERT_TRUE(response.IsOK()) << response.GetDescription();
  }

  // The one rule of the node, changed in the dialog by `change` on its Action page; whether
  // the controller's change went through, and its error.
  bool ChangeTheRule(const std::function<void(EventRuleDescriptorDialog&)>& change, std::string& error) {
    const SharedPtr<ServerEventRules> rules = ReadBack();
    EXPECT_EQ(rules->GetCount(), 1);
    if (rules->GetCount() != 1) return false;
    list_.SetFocusedRow(0);
    const std::string oldCookie = list_.GetSelectedRule()->GetFilter()->GetCookie();
    EventRuleDescriptorDialog dialog(EventRuleDescriptorDialog::kModifyRule, list_.GetSelectedRule(), host_);
    const int result = Run(dialog, [&](EventRuleDescriptorDialog& shown) {
      shown.tabs()->SetCurSel(1);
      change(shown);
      shown.PressButton(ui::id::kOk);
    });
    EXPECT_EQ(result, ui::id::kOk);
    return controller_.ModifyEventRule(host_, oldCookie, *dialog.GetFilter(), *dialog.GetAction(), error);
  }

  // An event on the node (a new target), and the mail it brings.
  SmtpReceiver::Mail MailOfAnEvent(const std::string& target) {
    const std::size_t before = mail_.Mails().size();
    CLVResponse response;
    EXPECT_EQ(LumivaneFacade::AddTarget(host_, &response, "iqn.2026-12.local.lumivane:" + target, target, false, "", 0), 0);
    EXPECT_TRUE(response.IsOK()) << response.GetDescription();
    if (!mail_.WaitForMails(before + 1, kWaitMs)) {
      ADD_FAILURE() << "no mail for " << target;
      return {};
    }
    return mail_.Mails().back();
  }

  SmtpReceiver mail_;
};

TEST_F(MailRulesOnTheNode, ARuleWithALoginChangedInTheConsoleStillMailsThroughTheServerThatRequiresIt) {
  ASSERT_NO_FATAL_FAILURE(AddRuleAsAnotherClient());
  ASSERT_EQ(MailOfAnEvent("before").login, std::string("PLAIN mailer ") + kPassword);

  std::string error;
  ASSERT_TRUE(ChangeTheRule(
      [&](EventRuleDescriptorDialog& shown) {
        EventRuleActionDialog& page = shown.action_page();
        EXPECT_EQ(RowCaptions(page), (std::vector<std::string>{"Send to", "Send from", "Subject",
                                                               "Outgoing Mail Server (SMTP)", "Server Port",
                                                               "Log On to the Mail Server"}));
        ui::PropertyItem& login = *page.Rows().back();
        EXPECT_EQ(login.kind(), ui::PropertyKind::kCheckBox);
        EXPECT_EQ(login.value(), "1");
        EXPECT_TRUE(login.IsExpanded());
        ASSERT_EQ(login.children().size(), 2u);
        EXPECT_EQ(login.children()[0]->caption(), "User Name");
        EXPECT_EQ(login.children()[0]->value(), "mailer");
        EXPECT_EQ(login.children()[1]->kind(), ui::PropertyKind::kPassword);
        const std::string stars(std::string(kPassword).size(), '*');
        EXPECT_EQ(login.children()[1]->ShownText(), stars) << "the server's stars, shown as stars";
        EXPECT_FALSE(login.children()[1]->read_only());
        page.Rows().at(2)->SetValue("Changed subject");
        EXPECT_TRUE(ui::testing::SaveScreenshot(shown,
                                                controls_testing::ScreenshotPath("event_action_rows")));
      },
      error))
      << error;
  const SmtpReceiver::Mail changed = MailOfAnEvent("after");
  EXPECT_EQ(changed.login, std::string("PLAIN mailer ") + kPassword) << "the password the console never saw";
  EXPECT_NE(changed.message.find("Subject: Changed subject"), std::string::npos) << changed.message;
  const SharedPtr<ServerEventRules> rules = ReadBack();
  ASSERT_EQ(rules->GetCount(), 1) << "the old rule is gone";
  const SharedPtr<ServerEventRuleActionPlugin> kept = rules->GetRule(0)->GetAction()->GetPlugin();
  EXPECT_EQ(kept->GetPropertyValue("smtpLogin"), "mailer");
  LVCommandBuilder sent("");
  kept->AddCommandParams(sent);
  EXPECT_NE(sent.GetXml().find("<priority><![CDATA[high]]></priority>"), std::string::npos)
      << "the setting the console shows no row for: " << sent.GetXml();
  EXPECT_EQ(mail_.Refusals(), 0u);
  const std::string log = test_support::FileTextFrom(data_.path() + "/logs/service.log", 0);
  EXPECT_EQ(log.find(kPassword), std::string::npos) << "the password in the service log";
}

// What a user does with the login rows, and what the mail server then sees: a new password
// typed (blanks kept), the box cleared (no login, so the server refuses the mail), another login
// name with the old password the console never saw (refused by the node: that password goes to
// its own login only, and the rule stays as it was).
TEST_F(MailRulesOnTheNode, TheLoginRowsChangeWhatTheMailServerSees) {
  ASSERT_NO_FATAL_FAILURE(AddRuleAsAnotherClient());
  std::string error;
  ASSERT_TRUE(ChangeTheRule(
      [](EventRuleDescriptorDialog& shown) { shown.action_page().Rows().back()->children()[1]->SetValue("n3w pass"); },
                            error))
      << error;
  mail_.RequireLogin("mailer", "n3w pass");
  EXPECT_EQ(MailOfAnEvent("new-password").login, "PLAIN mailer n3w pass");

  // Another login name without a password typed: the node refuses the change, the rule mails on.
  EXPECT_FALSE(ChangeTheRule(
      [](EventRuleDescriptorDialog& shown) { shown.action_page().Rows().back()->children()[0]->SetValue("other"); },
                             error));
  EXPECT_NE(error.find("goes only to its own mail server and login"), std::string::npos) << error;
  EXPECT_EQ(MailOfAnEvent("kept").login, "PLAIN mailer n3w pass");

  // The box cleared: the children are fixed and folded away, the rule sends without a login.
  ASSERT_TRUE(ChangeTheRule(
      [](EventRuleDescriptorDialog& shown) {
        EventRuleActionDialog& page = shown.action_page();
        ui::PropertyItem& login = *page.Rows().back();
        login.ClickCheckBox();
        EXPECT_EQ(login.value(), "0");
        EXPECT_TRUE(login.children()[0]->read_only());
        EXPECT_TRUE(login.children()[1]->read_only());
        EXPECT_FALSE(login.IsExpanded());
      },
      error))
      << error;
  EXPECT_EQ(ReadBack()->GetRule(0)->GetAction()->GetPlugin()->GetPropertyValue("smtpLogin"), "");
  const std::size_t refusals = mail_.Refusals();
  CLVResponse response;
  ASSERT_EQ(LumivaneFacade::AddTarget(host_, &response, "iqn.2026-12.local.lumivane:plain", "plain", false, "", 0), 0);
  EXPECT_TRUE(mail_.WaitForRefusals(refusals + 1, kWaitMs)) << "the server wants the login the rule no longer has";
}

// A checked login box with an empty name or password is refused like any empty setting.
TEST_F(MailRulesOnTheNode, ACheckedLoginBoxNeedsItsNameAndPassword) {
  EventRuleDescriptorDialog dialog(EventRuleDescriptorDialog::kAddRule, {}, host_);
  Run(dialog, [&](EventRuleDescriptorDialog& shown) {
    EventRuleActionDialog& page = shown.action_page();
    rule_dialog_testing::Fill(page, {"ops@local", "san@local", "Subject", "127.0.0.1", "25"});
    ui::PropertyItem& login = *page.Rows().back();
    EXPECT_EQ(login.value(), "0") << "a new rule logs on to nobody";
    EXPECT_TRUE(login.children()[0]->read_only());
    EXPECT_TRUE(page.Validate());
    login.ClickCheckBox();
    EXPECT_TRUE(login.IsExpanded());
    EXPECT_FALSE(login.children()[0]->read_only());
    login.children()[0]->SetValue("mailer");
    script_.AnswerTaskDialog(ui::testing::PressButton(ui::id::kOk));
    EXPECT_FALSE(page.Validate()) << "no password";
    login.children()[1]->SetValue(kPassword);
    EXPECT_TRUE(page.Validate());
    shown.PressButton(ui::id::kOk);
  });
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content, "Event Action Properties are not specified");
  std::string error;
  ASSERT_TRUE(controller_.AddEventRule(host_, *dialog.GetFilter(), *dialog.GetAction(), error)) << error;
  EXPECT_EQ(ReadBack()->GetRule(0)->GetAction()->GetPlugin()->GetPropertyValue("smtpLogin"), "mailer");
}

}  // namespace
