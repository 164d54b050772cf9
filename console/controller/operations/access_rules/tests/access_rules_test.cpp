// A server's access rules through the controller: against a whole node, whose "getACL" the
// console reads back after each change, and against the scripted peer for what is sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/tests/console_for_tests.h"
#include "console/controller/tests/logged_in_node_test.h"
#include "console/controller/tests/scripted_server_test.h"
#include "console/model/acl_rule.h"
#include "console/model/acl_rules.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/reply_records.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "platform/ui/testing/modal_script.h"
#include "tests/support/control_peer/scripted_control_peer.h"

namespace {

using storage_service::control::ControlReply;

void SetSources(ACLRule& rule, const std::vector<std::string>& sources) {
  rule.GetSources()->clear();
  for (const std::string& source : sources) {
    rule.GetSources()->push_back(SharedPtr<ACLRuleDescriptorFROM>(new ACLRuleDescriptorFROM(source)));
  }
}

std::vector<std::string> SourceTexts(const ACLRule& rule) {
  std::vector<std::string> texts;
  for (const SharedPtr<ACLRuleDescriptorFROM>& source : *rule.GetSources()) texts.push_back(source->GetValue());
  return texts;
}

ACLRule Rule(const std::string& name, int action, const std::vector<std::string>& sources) {
  ACLRule rule(name, action);
  SetSources(rule, sources);
  return rule;
}

class NodeAccessRules : public LoggedInNodeTest {
 protected:
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    const SharedPtr<ACLRules> rules = connection_->GetACLRules();
    for (int i = 0; i < rules->GetCount(); ++i) names.push_back(rules->GetRule(i)->GetName());
    return names;
  }
  SharedPtr<ACLRule> Named(const std::string& name) const {
    const SharedPtr<ACLRules> rules = connection_->GetACLRules();
    for (int i = 0; i < rules->GetCount(); ++i) {
      if (rules->GetRule(i)->GetName() == name) return rules->GetRule(i);
    }
    return {};
  }
};

TEST_F(NodeAccessRules, RulesAreAddedUpdatedReorderedAndRemovedAsTheServerHoldsThem) {
  ASSERT_TRUE(controller_.AddACLRule(host_, Rule("A", ACLRule::kAllow, {"iqn.2026-12.local.lumivane:a"})));
  ASSERT_TRUE(controller_.AddACLRule(host_, Rule("C", ACLRule::kDeny, {"127.0.0.3"})));
  ASSERT_TRUE(controller_.AddACLRule(host_, Rule("B", ACLRule::kAllow, {"127.0.0.2", "127.0.0.4"})));
  ASSERT_EQ(Names(), (std::vector<std::string>{"A", "C", "B"}));
  const SharedPtr<ACLRule> b = Named("B");
  EXPECT_EQ(b->GetPosition(), 2);
  EXPECT_EQ(SourceTexts(*b), (std::vector<std::string>{"127.0.0.2", "127.0.0.4"}));
  EXPECT_EQ(b->GetAction(), ACLRule::kAllow);

  ACLRule changed(b->GetId(), "B2");
  changed.SetAction(ACLRule::kDeny);
  SetSources(changed, {"127.0.0.2"});
  ASSERT_TRUE(controller_.UpdateACLRule(host_, changed));
  EXPECT_FALSE(controller_.IsExclusiveAccessLocked());
  ASSERT_EQ(Names(), (std::vector<std::string>{"A", "C", "B2"})) << "an update keeps the rule's place";
  EXPECT_EQ(Named("B2")->GetAction(), ACLRule::kDeny);
  EXPECT_EQ(SourceTexts(*Named("B2")), std::vector<std::string>{"127.0.0.2"});

  // [A 0, B2 2, C 1]: B2 goes to 1, then C to 2.
  ASSERT_TRUE(controller_.ReorderACLRules(host_, {Named("A"), Named("B2"), Named("C")}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B2", "C"}));

  ASSERT_TRUE(controller_.RemoveACLRule(host_, Named("A")));
  EXPECT_EQ(Names(), (std::vector<std::string>{"B2", "C"}));
  // A rule the server no longer has is refused: shown, and false.
  EXPECT_FALSE(controller_.RemoveACLRule(host_, SharedPtr<ACLRule>(new ACLRule("999", "gone"))));
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content, "ACL Rule was not removed");
}

// Each move shifts the rules after it on the server: a rule that stood at its new place before
// the moves may no longer stand there when its turn comes.
TEST_F(NodeAccessRules, ReorderingReachesTheOrderArranged) {
  for (const char* name : {"A", "B", "C", "D"}) {
    ASSERT_TRUE(controller_.AddACLRule(host_, Rule(name, ACLRule::kAllow, {"127.0.0.9"})));
  }
  using Order = std::vector<std::string>;
  const Order orders[] = {{"C", "B", "D", "A"}, {"D", "C", "B", "A"}, {"B", "A", "C", "D"},
                          {"A", "D", "C", "B"}, {"A", "B", "C", "D"}};
  for (const Order& order : orders) {
    std::vector<SharedPtr<ACLRule>> arranged;
    for (const std::string& name : order) arranged.push_back(Named(name));
    ASSERT_TRUE(controller_.ReorderACLRules(host_, arranged));
    EXPECT_EQ(Names(), order);
  }
}

TEST_F(NodeAccessRules, TheDefaultRuleIsTheServersDefaultPolicy) {
  ACLRule defaults("", "Default");
  defaults.SetPosition(ACLRule::kDefaultPosition);
  defaults.SetAction(ACLRule::kDeny);
  EXPECT_TRUE(controller_.AddACLRule(host_, defaults));
  EXPECT_TRUE(Names().empty()) << "the default rule is not added";
  ASSERT_TRUE(controller_.UpdateACLRule(host_, defaults));
  EXPECT_NE(connection_->GetACLRules()->GetDefaultPolicyReply().find("deny"), std::string::npos)
      << connection_->GetACLRules()->GetDefaultPolicyReply();
  EXPECT_TRUE(Names().empty());
}

class ScriptedAccessRules : public ScriptedServerTest {
 protected:
  void SetUp() override {
    ScriptedServerTest::SetUp();
    peer_.Reply(Match::kPrefix, "acl -cmd:", ControlReply::Ok());
    peer_.Reply(Match::kPrefix, "expfeatures", ControlReply::Ok());
  }
  SharedPtr<ACLRule> AtPosition(const std::string& id, int position) {
    SharedPtr<ACLRule> rule(new ACLRule(id, id));
    rule->SetPosition(position);
    return rule;
  }
};

TEST_F(ScriptedAccessRules, ARuleSendsItsGroupsAndTheChannelFormLeavesTheInterfacesOut) {
  struct Case {
    const char* name;
    bool onChannel;
    bool sendsInterfaces;
  };
  const Case cases[] = {
      {"an empty interface list", false, true},
      {"the channel form leaves the interfaces out", true, false},
  };
  for (const Case& c : cases) {
    const ACLRule rule = Rule("r", ACLRule::kAllow, {"127.0.0.2", "127.0.0.3"});
    ASSERT_TRUE(c.onChannel ? controller_.AddACLRuleOnChannel(host_, rule, 0) : controller_.AddACLRule(host_, rule))
        << c.name;
    const std::string line = Sent("acl -cmd:insert").back();
    EXPECT_NE(line.find(R"(-name:"r" -position:"-1" -source:"127.0.0.2|127.0.0.3")"), std::string::npos) << line;
    EXPECT_NE(line.find(R"(-action:"allow")"), std::string::npos) << line;
    EXPECT_NE(line.find(R"(-destination:"")"), std::string::npos) << "an empty list is all targets: " << line;
    EXPECT_EQ(line.find("-interface:") != std::string::npos, c.sendsInterfaces) << c.name << ": " << line;
  }
}

TEST_F(ScriptedAccessRules, ReorderingSendsTheMovedRulesAndStopsAtARefusal) {
  ASSERT_TRUE(controller_.ReorderACLRules(host_, {AtPosition("A", 0), AtPosition("B", 2), AtPosition("C", 1)}));
  EXPECT_EQ(Sent("acl -cmd:setposition"), (std::vector<std::string>{R"(acl -cmd:setposition -id:"B" -position:"1")",
                                                                     R"(acl -cmd:setposition -id:"C" -position:"2")"}));
  EXPECT_EQ(Sent("acl -cmd:list").size(), 1u) << "read back";
  ASSERT_TRUE(controller_.ReorderACLRules(host_, {AtPosition("A", 3)}));
  EXPECT_EQ(Sent("acl -cmd:setposition").size(), 2u) << "one rule is not moved";
  EXPECT_EQ(Sent("acl -cmd:list").size(), 2u);

  peer_.Reply(Match::kPrefix, R"(acl -cmd:setposition -id:"B")", RefusedReply("no access rule 'B'"));
  EXPECT_FALSE(controller_.ReorderACLRules(host_, {AtPosition("B", 2), AtPosition("C", 0), AtPosition("A", 1)}));
  EXPECT_EQ(Sent("acl -cmd:setposition").size(), 3u) << "nothing after the refusal";
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content, "ACL Rules were not reordered");
  EXPECT_EQ(script_.task_dialogs_shown()[0].expanded_information, "no access rule 'B'");
  EXPECT_EQ(Sent("acl -cmd:list").size(), 3u) << "what the server holds is read back";
}

TEST_F(ScriptedAccessRules, ARemovalOnAnotherChannelIsNotReadBack) {
  unsigned channel = 0;
  CLVResponse reply;
  ASSERT_EQ(LumivaneFacade::OpenChannel(host_, &reply, &channel), 0);
  ASSERT_EQ(LumivaneFacade::Login(host_, &reply, "root", peer_.password(), channel), 0);
  ASSERT_TRUE(controller_.RemoveACLRule(host_, AtPosition("7", 0), channel));
  EXPECT_EQ(Sent("acl -cmd:remove"), std::vector<std::string>{R"(acl -cmd:remove -id:"7")"});
  EXPECT_TRUE(Sent("acl -cmd:list").empty());
}

TEST_F(ScriptedAccessRules, RemovingTheDefaultRuleSendsNothing) {
  ASSERT_TRUE(controller_.RemoveACLRule(host_, AtPosition("", ACLRule::kDefaultPosition)));
  ASSERT_TRUE(controller_.RemoveACLRule(host_, AtPosition("7", 0)));
  EXPECT_EQ(Sent("acl -cmd:remove"), std::vector<std::string>{R"(acl -cmd:remove -id:"7")"});
  EXPECT_TRUE(script_.task_dialogs_shown().empty());
}

// A numbered channel that breaks off goes quietly: the server's main connection stays, and no
// lost-connection question is asked of it.
TEST_F(ScriptedAccessRules, AChannelThatBreaksOffLeavesTheMainConnection) {
  const struct {
    const char* line;
    bool (*change)(ConsoleFrontController&, const HostID&, unsigned);
  } cases[] = {
      {"acl -cmd:remove", [](ConsoleFrontController& c, const HostID& h, unsigned channel) {
         return c.RemoveACLRule(h, SharedPtr<ACLRule>(new ACLRule("7", "r")), channel);
       }},
      {"acl -cmd:insert", [](ConsoleFrontController& c, const HostID& h, unsigned channel) {
         return c.AddACLRuleOnChannel(h, Rule("r", ACLRule::kAllow, {"iqn.a"}), channel);
       }},
  };
  for (const auto& c : cases) {
    unsigned channel = 0;
    CLVResponse reply;
    ASSERT_EQ(LumivaneFacade::OpenChannel(host_, &reply, &channel), 0);
    ASSERT_EQ(LumivaneFacade::Login(host_, &reply, "root", peer_.password(), channel), 0);
    peer_.CloseAt(Match::kPrefix, c.line, 1);
    EXPECT_FALSE(c.change(controller_, host_, channel)) << c.line;
    EXPECT_TRUE(script_.task_dialogs_shown().empty()) << c.line;
    EXPECT_TRUE(LumivaneFacade::IsConnected(host_)) << c.line;
  }
}

TEST_F(ScriptedAccessRules, ALostConnectionIsToldOnceAndNoErrorShown) {
  peer_.CloseAt(Match::kPrefix, "acl -cmd:update", 1);
  ACLRule rule("5", "r");
  rule.SetAction(ACLRule::kDeny);
  EXPECT_FALSE(controller_.UpdateACLRule(host_, rule));
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_NE(script_.task_dialogs_shown()[0].content, "ACL Rule was not updated");
  EXPECT_FALSE(controller_.IsExclusiveAccessLocked());
}

TEST_F(ScriptedAccessRules, ExperimentalFeaturesSwitchEveryModule) {
  EXPECT_FALSE(controller_.ApplyExpFeatures(host_, "update")) << "no features";
  EXPECT_TRUE(Sent("expfeatures").empty());
  GetConnectionsStorage().FindConnection(host_)->SetExpFeatures(
      "<response><expfeature><module>lsfs</module><status>no</status></expfeature>"
      "<expfeature><module>dedupe</module><status>no</status></expfeature></response>");
  ASSERT_FALSE(GetConnectionsStorage().FindConnection(host_)->GetExpFeatures()->empty());
  EXPECT_TRUE(controller_.ApplyExpFeatures(host_, "update"));
  ASSERT_EQ(Sent("expfeatures").size(), 1u);
  EXPECT_EQ(Sent("expfeatures")[0], R"(expfeatures -operation:"update" -module:"lsfs,dedupe")");
  peer_.Reply(Match::kPrefix, "expfeatures", RefusedReply("busy"));
  EXPECT_FALSE(controller_.ApplyExpFeatures(host_, "rollback"));
  ASSERT_EQ(script_.task_dialogs_shown().size(), 1u);
  EXPECT_EQ(script_.task_dialogs_shown()[0].content, "Request failed");
}

}  // namespace
