// The rule list, filters and actions as they are read from the server's replies.
#include <gtest/gtest.h>

#include <string>

#include "console/model/events/rules/server_event_rule_action_custom_plugin.h"
#include "console/model/events/rules/server_event_rule_action_textfile_plugin.h"
#include "console/model/events/rules/server_event_rule_actions_storage.h"
#include "console/model/events/rules/server_event_rules.h"
#include "console/model/events/tests/english_texts.h"

namespace {

std::string Reply(const std::string& actions) { return "<response>" + actions + "</response>"; }

std::string Action(const std::string& type, const std::string& cookie, const std::string& code,
                   const std::string& severity, const std::string& settings = "") {
  std::string text = "<Action><type>" + type + "</type>";
  if (!cookie.empty()) text += "<cookie>" + cookie + "</cookie>";
  return text + "<maskCode>" + code + "</maskCode><maskSeverity>" + severity +
         "</maskSeverity>" + settings + "</Action>";
}

SharedPtr<ServerEventRuleActionsStorage> NoStorage() { return {}; }

TEST(EventRulesModel, OnlyRulesWithTypeCookieAndSeverityAreListed) {
  ServerEventRules rules;
  rules.LoadFromReply(Reply(Action("textfile", "5", "2", "8", "<filename>C:\\log.txt</filename>") +
                            Action("eventlog", "", "2", "8")),
                      NoStorage());
  ASSERT_EQ(rules.GetCount(), 1);
  const SharedPtr<ServerEventRuleDescriptor> rule = rules.GetRule(0);
  ASSERT_TRUE(rule->IsValid());
  EXPECT_EQ(rule->GetFilter()->GetCookie(), "5");
  EXPECT_EQ(rule->GetFilter()->GetMaskCode(), 2);
  EXPECT_EQ(rule->GetFilter()->GetMaskSeverity(), 8);
  auto* textFile =
      dynamic_cast<ServerEventRuleActionTEXTFILEPlugin*>(rule->GetAction()->GetPlugin().Get());
  ASSERT_NE(textFile, nullptr);
  EXPECT_EQ(textFile->GetFileName(), "C:\\log.txt");
  EXPECT_EQ(rules.GetRule(1).Get(), nullptr);
  EXPECT_EQ(rules.GetRule(-1).Get(), nullptr);
}

TEST(EventRulesModel, RepliesWithoutRulesLeaveTheListEmpty) {
  const struct {
    const char* what;
    std::string reply;
  } cases[] = {
      {"empty text", ""},
      {"not XML", "<response><Action>"},
      {"no response", "<answer>" + Action("eventlog", "1", "2", "8") + "</answer>"},
      {"severity mask 0", Reply(Action("eventlog", "1", "2", "0"))},
      {"no type", Reply(Action("", "1", "2", "8"))},
      {"severity not a number", Reply(Action("eventlog", "1", "2", "x"))},
  };
  for (const auto& c : cases) {
    ServerEventRules rules;
    rules.LoadFromReply(Reply(Action("eventlog", "9", "2", "8")), NoStorage());
    rules.LoadFromReply(c.reply, NoStorage());
    EXPECT_EQ(rules.GetCount(), 0) << c.what;
  }
}

TEST(EventRulesModel, OnlyTheLowByteOfTheSeverityMaskCounts) {
  ServerEventRuleFilter filter(2, 0x1FE);
  EXPECT_EQ(filter.GetMaskSeverity(), 254);
  EXPECT_FALSE(filter.IsValid()) << "a filter the server has not stored has no cookie";
}

TEST(EventRulesModel, CodeGroupsHaveNames) {
  UseEnglishTexts();
  const struct {
    int32_t code;
    const char* name;
  } cases[] = {{256, "System Codes"}, {1024, "Mirror plugin"}, {1792, "Replication"},
               {4095, "All Codes"},   {2304, ""},              {0, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(ServerEventRuleFilter::GetCodeGroupName(c.code, nullptr), c.name) << c.code;
  }
}

TEST(EventRulesModel, AServerDescribedKindReadsItsPropertiesFromTheRule) {
  SharedPtr<ServerEventRuleActionsStorage> storage(new ServerEventRuleActionsStorage());
  storage->Load(
      "<response><NotificationPlugin><symlink>pager</symlink><description>Pager</description>"
      "<property><name>number</name><description>Number</description><type>text</type></property>"
      "</NotificationPlugin></response>");
  ServerEventRules rules;
  rules.LoadFromReply(Reply(Action("pager", "3", "4095", "14", "<number>555</number>")), storage);
  ASSERT_EQ(rules.GetCount(), 1);
  const SharedPtr<ServerEventRuleActionPlugin> plugin = rules.GetRule(0)->GetAction()->GetPlugin();
  ASSERT_NE(dynamic_cast<ServerEventRuleActionCustomPlugin*>(plugin.Get()), nullptr);
  EXPECT_EQ(plugin->GetPropertyValue("number"), "555");
  EXPECT_EQ(plugin->GetDisplayName(), "Pager");
}

TEST(EventRulesModel, AClonedActionKeepsItsSettingsApart) {
  ServerEventRuleAction action("textfile", NoStorage());
  action.GetPlugin()->SetPropertyValue("filename", "a.txt");
  const std::unique_ptr<ServerEventRuleAction> copy(action.Clone());
  copy->GetPlugin()->SetPropertyValue("filename", "b.txt");
  EXPECT_EQ(action.GetPlugin()->GetPropertyValue("filename"), "a.txt");
  EXPECT_EQ(copy->GetType(), "textfile");
  EXPECT_EQ(copy->GetPlugin()->GetPropertyValue("filename"), "b.txt");
}

}  // namespace
