// The action kinds: their defaults, settings by property name, validity, the summary markup of
// the rules list and the parameters of the command that adds a rule.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/model/events/rules/server_event_rule_action.h"
#include "console/model/events/rules/server_event_rule_action_custom_plugin.h"
#include "console/model/events/rules/server_event_rule_action_email_plugin.h"
#include "console/model/events/rules/server_event_rule_action_eventlog_plugin.h"
#include "console/model/events/rules/server_event_rule_action_textfile_plugin.h"
#include "console/model/events/rules/server_event_rule_actions_storage.h"
#include "console/model/events/tests/english_texts.h"
#include "control_client/command_builder.h"
#include "foundation/xml/document.h"

namespace {

// A server that describes one kind, "pager", with two properties, the second a server file.
SharedPtr<ServerEventRuleActionsStorage> PagerStorage(const std::string& fileType = "serverfile") {
  SharedPtr<ServerEventRuleActionsStorage> storage(new ServerEventRuleActionsStorage());
  storage->Load("<response><NotificationPlugin><symlink>pager</symlink>"
                "<description>Pager &lt;beta&gt;</description>"
                "<property><name>number</name><description>Number</description></property>"
                "<property><name>journal</name><description>Journal</description><type>" +
                fileType + "</type></property></NotificationPlugin></response>");
  return storage;
}

// Loads `settings` (the children of one "Action" element) into `plugin`.
void LoadSettings(ServerEventRuleActionPlugin& plugin, const std::string& settings) {
  xml::XmlDocument document;
  document.Create();
  ASSERT_TRUE(document.LoadXml("<Action>" + settings + "</Action>"));
  plugin.Load(document.GetChild("Action"));
}

std::string Markup(const ServerEventRuleActionPlugin& plugin, bool detailed) {
  std::string markup = "left over";
  plugin.GetDescriptionMarkup(markup, nullptr, detailed);
  return markup;
}

TEST(EventRulesPlugins, ANewMailActionSendsToPort25WithTheDefaultSubject) {
  ServerEventRuleActionEMAILPlugin mail;
  EXPECT_EQ(mail.GetSmtpPort().GetPort(), 25);
  EXPECT_EQ(mail.GetSubject(), "Event notification");
  EXPECT_FALSE(mail.IsValid()) << "no host and no recipient yet";
  LoadSettings(mail, "<smtpHost>mail.local</smtpHost><recepient>ops@local</recepient>");
  EXPECT_EQ(mail.GetSubject(), "") << "a rule without subject has none";
  EXPECT_TRUE(mail.IsValid());
  mail.SetPropertyValue("RECEPIENT", "");
  EXPECT_FALSE(mail.IsValid());
}

TEST(EventRulesPlugins, AMailPortOutsideItsRangeKeepsThePreviousPort) {
  ServerEventRuleActionEMAILPlugin mail;
  LoadSettings(mail, "<smtpPort>2525</smtpPort>");
  EXPECT_EQ(mail.GetPropertyValue("smtpPort"), "2525");
  for (const char* port : {"70000", "0", "", "x"}) {
    LoadSettings(mail, std::string("<smtpPort>") + port + "</smtpPort>");
    EXPECT_EQ(mail.GetSmtpPort().GetPort(), 2525) << "loaded " << port;
    mail.SetPropertyValue("smtpport", port);
    EXPECT_EQ(mail.GetSmtpPort().GetPort(), 2525) << "set " << port;
  }
  mail.SetPropertyValue("SmtpPort", "587");
  EXPECT_EQ(mail.GetSmtpPort().GetPort(), 587);
}

TEST(EventRulesPlugins, TypeNamesGiveTheirKinds) {
  const SharedPtr<ServerEventRuleActionsStorage> storage = PagerStorage();
  const struct {
    const char* type;
    const char* kind;
  } cases[] = {{"SMTP", "smtp"},         {"EventLog", "eventlog"}, {"textFILE", "textfile"},
               {"pager", "pager"},       {"Pager", "Pager"},       {"unknown", "unknown"}};
  for (const auto& c : cases) {
    const SharedPtr<ServerEventRuleActionPlugin> plugin =
        ServerEventRuleAction::CreatePlugin(c.type, storage);
    ASSERT_NE(plugin.Get(), nullptr) << c.type;
    EXPECT_EQ(plugin->GetTypeName(), c.kind) << c.type;
  }
  EXPECT_EQ(ServerEventRuleAction::CreatePlugin("", storage).Get(), nullptr);
  EXPECT_NE(dynamic_cast<ServerEventRuleActionEMAILPlugin*>(
                ServerEventRuleAction::CreatePlugin("SMTP", storage).Get()),
            nullptr);
}

TEST(EventRulesPlugins, AServerDescribedKindHasItsPropertiesInTheServersOrder) {
  const ServerEventRuleActionCustomPlugin pager("pager", PagerStorage());
  std::vector<std::string> names;
  pager.GetPropertyNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"number", "journal"}));
  EXPECT_EQ(pager.GetDescriptionHeight(true), 32);
  EXPECT_EQ(pager.GetPropertyDescriptor("journal")->GetValueType(), kPropertyKindServerFile);
  EXPECT_EQ(pager.GetPropertyDescriptor("number")->GetValueType(), kPropertyKindText);
  EXPECT_EQ(pager.GetPropertyDescriptor("Number").Get(), nullptr) << "names are exact";
  EXPECT_EQ(pager.GetPropertyDescriptor("").Get(), nullptr);

  // A kind the server does not describe has no properties and no name.
  const ServerEventRuleActionCustomPlugin unknown("siren", PagerStorage());
  unknown.GetPropertyNames(names);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(unknown.GetDisplayName(), "");
  EXPECT_EQ(unknown.GetDescriptionHeight(true), 0);
}

TEST(EventRulesPlugins, AServerFileTypeIsRecognisedInAnyCase) {
  for (const char* type : {"serverfile", "SERVERFILE", "ServerFile"}) {
    const ServerEventRuleActionCustomPlugin pager("pager", PagerStorage(type));
    EXPECT_EQ(pager.GetPropertyDescriptor("journal")->GetValueType(), kPropertyKindServerFile)
        << type;
  }
  const ServerEventRuleActionCustomPlugin pager("pager", PagerStorage("server file"));
  EXPECT_EQ(pager.GetPropertyDescriptor("journal")->GetValueType(), kPropertyKindText);
}

TEST(EventRulesPlugins, PropertyNamesOfTheBuiltInKindsIgnoreCase) {
  ServerEventRuleActionTEXTFILEPlugin textFile;
  textFile.SetPropertyValue("FileName", "C:\\EventLogs\\rules.txt");
  EXPECT_EQ(textFile.GetPropertyValue("fILEnAME"), "C:\\EventLogs\\rules.txt");
  EXPECT_EQ(textFile.GetPropertyValue("path"), "");
  EXPECT_EQ(textFile.GetPropertyDescriptor("FILENAME")->GetValueType(), kPropertyKindServerFile);
  EXPECT_EQ(textFile.GetPropertyDescriptor("path").Get(), nullptr);
  EXPECT_EQ(ServerEventRuleActionEventlogPlugin().GetPropertyDescriptor("filename").Get(), nullptr);
}

TEST(EventRulesPlugins, TheDetailedMailSummaryListsHostAndPortThenThreeLines) {
  UseEnglishTexts();
  ServerEventRuleActionEMAILPlugin mail;
  LoadSettings(mail, "<smtpHost>mail.local</smtpHost><smtpPort>25</smtpPort>"
                     "<recepient>ops@local</recepient><mailFrom>san@local</mailFrom>"
                     "<subj>Disk \"A\" &lt;down&gt;</subj>");
  EXPECT_EQ(Markup(mail, true),
            "<StackPanel VerticalAlignment='Center' Orientation='Horizontal'>"
            "<TextBlock Margin = '6, 6, 0, 0'>"
            "<Bold>Outgoing Mail Server (SMTP) : </Bold> mail.local  "
            "<Bold>Server Port : </Bold> 25<LineBreak/>"
            "<Bold>Send from : </Bold> san@local<LineBreak/>"
            "<Bold>Send to : </Bold> ops@local<LineBreak/>"
            "<Bold>Subject : </Bold> Disk &quot;A&quot; &lt;down&gt;<LineBreak/>"
            "</TextBlock></StackPanel>");
  EXPECT_EQ(mail.GetDescriptionHeight(true), 64);
  EXPECT_EQ(mail.GetDescriptionHeight(false), 0);
}

TEST(EventRulesPlugins, TheOtherSummariesShowTheirValuesAsText) {
  UseEnglishTexts();
  ServerEventRuleActionTEXTFILEPlugin textFile;
  textFile.SetPropertyValue("filename", "C:\\<x>.txt");
  EXPECT_EQ(Markup(textFile, true),
            "<StackPanel Orientation='Vertical' VerticalAlignment='Center'>"
            "<TextBlock Margin = '6, 0, 0, 0' >"
            "<Bold>File Name on Lumivane Server : </Bold> C:\\&lt;x&gt;.txt"
            "</TextBlock></StackPanel>");
  ServerEventRuleActionCustomPlugin pager("pager", PagerStorage());
  pager.SetPropertyValue("number", "5'5");
  EXPECT_EQ(Markup(pager, true),
            "<StackPanel VerticalAlignment = 'Center' Orientation='Vertical'>"
            "<TextBlock Margin = '6, 0, 0, 0'><Bold>Number : </Bold> 5&apos;5</TextBlock>"
            "</StackPanel>")
      << "an empty value is left out";
  EXPECT_EQ(Markup(ServerEventRuleActionEventlogPlugin(), true), "");
}

TEST(EventRulesPlugins, WithoutDetailEveryKindGivesNoSummary) {
  ServerEventRuleActionTEXTFILEPlugin textFile;
  textFile.SetPropertyValue("filename", "a.txt");
  ServerEventRuleActionCustomPlugin pager("pager", PagerStorage());
  pager.SetPropertyValue("number", "1");
  const ServerEventRuleActionEMAILPlugin mail;
  const ServerEventRuleActionEventlogPlugin eventLog;
  for (const ServerEventRuleActionPlugin* plugin :
       std::vector<const ServerEventRuleActionPlugin*>{&textFile, &pager, &mail, &eventLog}) {
    EXPECT_EQ(Markup(*plugin, false), "") << plugin->GetTypeName();
  }
}

TEST(EventRulesPlugins, SettingsGoIntoTheCommandInTheKindsOrder) {
  ServerEventRuleActionEMAILPlugin mail;
  LoadSettings(mail, "<smtpHost>h</smtpHost><recepient>r</recepient><mailFrom>f</mailFrom>"
                     "<subj>s</subj><smtpPort>26</smtpPort>");
  ServerEventRuleActionCustomPlugin pager("pager", PagerStorage());
  pager.SetPropertyValue("journal", "C:\\EventLogs\\pager.txt");
  const struct {
    const ServerEventRuleActionPlugin* plugin;
    const char* params;
  } cases[] = {
      {&mail, "<smtpHost><![CDATA[h]]></smtpHost><smtpPort><![CDATA[26]]></smtpPort>"
              "<recepient><![CDATA[r]]></recepient><mailFrom><![CDATA[f]]></mailFrom>"
              "<subj><![CDATA[s]]></subj>"},
      {&pager, "<number><![CDATA[]]></number>"
               "<journal><![CDATA[C:\\EventLogs\\pager.txt]]></journal>"},
  };
  for (const auto& c : cases) {
    LVCommandBuilder command("addEventAction");
    c.plugin->AddCommandParams(command);
    EXPECT_EQ(command.GetXml(), std::string("<cmd name=\"addEventAction\">") + c.params + "</cmd>")
        << c.plugin->GetTypeName();
  }
}

// A listed e-mail rule with the mail server's login (its password as the stars the server lists)
// and a setting of another client's: what a change sends again, as the user left or changed the
// login rows.
TEST(EventRulesPlugins, AListedMailRuleSendsItsLoginAndOtherSettingsAgainAndNeverTheListedStars) {
  const std::string listed =
      "<cookie>7</cookie><type>smtp</type><maskCode>4095</maskCode><maskSeverity>14</maskSeverity>"
      "<smtpHost>h</smtpHost><smtpPort>26</smtpPort><recepient>r</recepient><mailFrom>f</mailFrom>"
      "<subj>s</subj><smtpLogin>mailer</smtpLogin><smtpPassword>******</smtpPassword><priority>high</priority>";
  const std::string fiveSettings = "<smtpHost><![CDATA[h]]></smtpHost><smtpPort><![CDATA[26]]></smtpPort>"
                                   "<recepient><![CDATA[r]]></recepient><mailFrom><![CDATA[f]]></mailFrom>"
                                   "<subj><![CDATA[s]]></subj>";
  const std::string other = "<priority><![CDATA[high]]></priority>";
  const struct {
    const char* change;
    std::vector<std::pair<std::string, std::string>> values;
    std::string params;
    bool keepsListedPassword;
  } cases[] = {
      {"unchanged", {}, fiveSettings + "<smtpLogin><![CDATA[mailer]]></smtpLogin>" + other, true},
      {"a new password", {{"smtpPassword", "n3w pass"}},
       fiveSettings + "<smtpLogin><![CDATA[mailer]]></smtpLogin><smtpPassword><![CDATA[n3w pass]]></smtpPassword>" + other,
       false},
      {"another login", {{"SMTPLOGIN", "other"}}, fiveSettings + "<smtpLogin><![CDATA[other]]></smtpLogin>" + other, true},
      {"the login box cleared", {{"smtpUseLogin", "False"}}, fiveSettings + other, false},
      {"the login name emptied", {{"smtpLogin", ""}}, fiveSettings + other, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    ServerEventRuleActionEMAILPlugin mail;
    LoadSettings(mail, listed);
    EXPECT_EQ(mail.GetPropertyValue("smtpUseLogin"), "True");
    EXPECT_EQ(mail.GetPropertyValue("smtpLogin"), "mailer");
    for (const auto& [name, value] : c.values) mail.SetPropertyValue(name, value);
    const std::unique_ptr<ServerEventRuleActionPlugin> copy(mail.Clone());
    LVCommandBuilder command("addEventAction");
    copy->AddCommandParams(command);
    EXPECT_EQ(command.GetXml(), "<cmd name=\"addEventAction\">" + c.params + "</cmd>");
    EXPECT_EQ(static_cast<ServerEventRuleActionEMAILPlugin&>(*copy).KeepsListedPassword(), c.keepsListedPassword);
  }
  // Another client's spelling of the login's names is the rule's login all the same.
  ServerEventRuleActionEMAILPlugin spelled;
  LoadSettings(spelled, "<SMTPHOST>h</SMTPHOST><recepient>r</recepient><SmtpLogin>mailer</SmtpLogin>"
                        "<SMTPPASSWORD>****</SMTPPASSWORD>");
  EXPECT_EQ(spelled.GetSmtpServer(), "h");
  EXPECT_EQ(spelled.GetLogin(), "mailer");
  EXPECT_TRUE(spelled.KeepsListedPassword());
  LVCommandBuilder again("addEventAction");
  spelled.AddCommandParams(again);
  EXPECT_EQ(again.GetXml().find("SMTPPASSWORD"), std::string::npos) << "no second password under the old spelling";
  // A rule without a login starts with the box cleared; a new one never keeps a password.
  ServerEventRuleActionEMAILPlugin plain;
  LoadSettings(plain, "<smtpHost>h</smtpHost><recepient>r</recepient>");
  EXPECT_EQ(plain.GetPropertyValue("smtpUseLogin"), "False");
  plain.SetPropertyValue("smtpUseLogin", "true");
  plain.SetPropertyValue("smtpLogin", "mailer");
  EXPECT_FALSE(plain.KeepsListedPassword()) << "no password was listed";
  EXPECT_EQ(plain.GetLogin(), "mailer");
}

TEST(EventRulesPlugins, AClonedServerKindKeepsItsValuesAndSeesTheStoragesReload) {
  const SharedPtr<ServerEventRuleActionsStorage> storage = PagerStorage();
  ServerEventRuleActionCustomPlugin pager("pager", storage);
  pager.SetPropertyValue("number", "7");
  const std::unique_ptr<ServerEventRuleActionPlugin> copy(pager.Clone());
  pager.SetPropertyValue("number", "8");
  EXPECT_EQ(copy->GetPropertyValue("number"), "7");
  storage->Load("not xml");
  EXPECT_EQ(copy->GetDisplayName(), "") << "the storage is shared, not copied";
}

TEST(EventRulesPlugins, DescriptorListsFollowTheTypeName) {
  const ServerEventRuleAction action(PagerStorage());
  ServerEventRuleActionPropertyDescriptors descriptors(3);
  const struct {
    const char* type;
    std::vector<std::string> names;
  } cases[] = {{"SMTP", {"recepient", "mailFrom", "subj", "smtpHost", "smtpPort", "smtpUseLogin"}},
               {"eventlog", {}},
               {"TextFile", {"filename"}},
               {"pager", {"number", "journal"}},
               {"siren", {}},
               {"", {}}};
  for (const auto& c : cases) {
    action.GetPropertyDescriptors(c.type, descriptors);
    std::vector<std::string> names;
    for (const auto& d : descriptors) names.push_back(d->GetName());
    EXPECT_EQ(names, c.names) << c.type;
  }
}

}  // namespace
