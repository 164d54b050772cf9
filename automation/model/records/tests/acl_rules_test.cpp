// Access rules from hand-made rule-list and default-policy bodies.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "automation/model/records/acl_rules.h"
#include "automation/model/records/tests/xml_fragment.h"

namespace {

using lumivanex::ACLRule;
using lumivanex::ACLRuleDescriptorFROM;
using lumivanex::ACLRules;
using lumivanex::LVHostID;

const LVHostID kHost("SRV", "10.0.0.5", "3261");

// A rule read from one "ACLRule" element with the given attributes.
std::unique_ptr<ACLRule> Rule(const std::string& attributes) {
  // The rule starts with the host alone; Load then fills it from the element, so an attribute left
  // out of the text shows its default.
  auto rule = std::make_unique<ACLRule>(kHost);
  rule->Load(Element("<ACLRule " + attributes + "/>"));
  return rule;
}

// Only "allow", in either case tried here, grants access; an empty text, an unknown word and a
// missing attribute all read as deny.
TEST(AccessRule, ActionFromItsText) {
  const struct {
    const char* text;
    int32_t action;
  } cases[] = {{"ALLOW", ACLRule::kAllow}, {"allow", ACLRule::kAllow}, {"Deny", ACLRule::kDeny},
               {"", ACLRule::kDeny},       {"permit", ACLRule::kDeny}};
  for (const auto& c : cases) {
    EXPECT_EQ(ACLRule::ActionFromText(c.text), c.action) << c.text;
  }
  EXPECT_EQ(Rule("name='r'")->GetAction(), ACLRule::kDeny) << "no action attribute";
  EXPECT_EQ(Rule("action='ALLOW'")->GetAction(), ACLRule::kAllow);
  EXPECT_EQ(ACLRule::ActionToText(0), "allow");
  EXPECT_EQ(ACLRule::ActionToText(1), "deny");
  // A number that stands for neither action gives an empty text, not one of the two words.
  EXPECT_EQ(ACLRule::ActionToText(2), "");
  EXPECT_EQ(ACLRule::DestinationSeparator(), "|");
  EXPECT_EQ(ACLRule::InterfaceSeparator(), "|");
}

TEST(AccessRule, SourceKindsFromTheirTexts) {
  const struct {
    const char* text;
    int32_t kind;
  } cases[] = {{"10.1.1.5", ACLRuleDescriptorFROM::kAddress},
               {"host-a", ACLRuleDescriptorFROM::kDnsName},
               {"Host-A", ACLRuleDescriptorFROM::kDnsName},
               {"iqn.2001-04.test:init1", ACLRuleDescriptorFROM::kIqn},
               {"IQN.2001-04.test:init1", ACLRuleDescriptorFROM::kDnsName},
               {"10.0.0.300", ACLRuleDescriptorFROM::kDnsName},
               {"1.2.3", ACLRuleDescriptorFROM::kDnsName},
               {"255.255.255.255", ACLRuleDescriptorFROM::kDnsName}};
  for (const auto& c : cases) {
    auto rule = Rule(std::string("source='") + c.text + "'");
    ASSERT_EQ(rule->GetSources()->size(), 1u) << c.text;
    EXPECT_EQ((*rule->GetSources())[0]->GetKind(), c.kind) << c.text;
    EXPECT_EQ((*rule->GetSources())[0]->GetText(), c.text);
    // At least one of the three checks must report the text as already present. The conjunction
    // leaves open which one, so the same line serves every kind in the table.
    EXPECT_FALSE(rule->IsSourceIPUnique(c.text) && rule->IsSourceDNSUnique(c.text) &&
                 rule->IsSourceIQNUnique(c.text))
        << c.text;
  }
  // DNS sources are compared ignoring case, so "host-a" counts as a duplicate of "HOST-A".
  EXPECT_FALSE(Rule("source='HOST-A'")->IsSourceDNSUnique("host-a"));
  // The uniqueness check for addresses does not count a DNS entry, even one with the identical
  // text.
  EXPECT_TRUE(Rule("source='host-a'")->IsSourceIPUnique("host-a"));
}

TEST(AccessRule, ListsAreCutAtTheSeparator) {
  // Empty pieces vanish, so "a||b" gives two entries and "|a|" gives one. A lone "|" is the
  // exception: it stays as an entry holding the separator itself, while an empty attribute gives
  // no entry.
  const struct {
    const char* source;
    std::vector<std::string> entries;
  } cases[] = {{"a||b", {"a", "b"}}, {"|", {"|"}}, {"", {}}, {"|a|", {"a"}}};
  for (const auto& c : cases) {
    auto rule = Rule(std::string("source='") + c.source + "'");
    std::vector<std::string> texts;
    for (const auto& entry : *rule->GetSources()) texts.push_back(entry->GetText());
    // Comparing whole vectors checks the number and the order of the entries as well as their
    // texts.
    EXPECT_EQ(texts, c.entries) << c.source;
  }
  auto rule = Rule("aclId='R1' name='n' destination='iqn.t1|iqn.t2' interface='10.0.0.1'");
  EXPECT_EQ(rule->GetId(), "R1");
  EXPECT_EQ(rule->GetDestinations()->size(), 2u);
  // Destinations are matched ignoring case: "IQN.T2" collides with the second entry, "iqn.t2".
  EXPECT_FALSE(rule->IsDestinationUnique("IQN.T2"));
  EXPECT_FALSE(rule->IsInterfaceUnique("10.0.0.1"));
  EXPECT_TRUE(rule->IsInterfaceUnique("10.0.0.2"));
  EXPECT_EQ(rule->GetHost().GetKey(), kHost.GetKey());
}

// Covers three ways to derive a rule: Clone(true) gives it a source list of its own, Clone(false)
// shares the list, and the constructor taking a rule and a host starts with no sources.
TEST(AccessRule, ClonesShareOrCopyTheLists) {
  auto rule = Rule("source='10.0.0.1|10.0.0.2'");
  std::unique_ptr<ACLRule> deep(rule->Clone(true));
  std::unique_ptr<ACLRule> shallow(rule->Clone(false));
  EXPECT_EQ(deep->GetSources()->size(), 2u);
  EXPECT_NE(deep->GetSources().Get(), rule->GetSources().Get());
  EXPECT_EQ(shallow->GetSources().Get(), rule->GetSources().Get());
  // Emptying the deep clone's list must leave the original's two sources alone; on the shallow
  // clone the same call would empty both.
  deep->GetSources()->clear();
  EXPECT_EQ(rule->GetSources()->size(), 2u);
  ACLRule fresh(*rule, LVHostID("", "10.9.9.9", "1"));
  EXPECT_TRUE(fresh.GetSources()->empty());
  EXPECT_EQ(fresh.GetHost().GetAddress(), "10.9.9.9");
}

TEST(AccessRuleList, RulesTakePositionsInReplyOrder) {
  ACLRules rules;
  // The "Rule" element, the text and the comment between the two rules must not use up positions.
  // The second rule is the fifth node of the response, yet its position is 1.
  rules.ParseRules(
      "<response><ACLRule aclId='a' name='Rule1'/><Rule aclId='x'/>text<!-- c -->"
      "<aclrule aclId='b' name='second'/></response>",
      kHost);
  ASSERT_EQ(rules.GetCount(), 2);
  EXPECT_EQ(rules.GetRule(0)->GetPosition(), 0);
  EXPECT_EQ(rules.GetRule(1)->GetPosition(), 1);
  EXPECT_EQ(rules.GetRule(1)->GetId(), "b") << "aclrule in lower case is a rule";
  EXPECT_TRUE(rules.HasRuleNamed("rule1"));
  EXPECT_FALSE(rules.HasRuleNamed("other"));
  // Index 2 equals the count and is the first one past the end; -1 tests the lower bound.
  EXPECT_THROW(rules.GetRule(2), lumivanex::ACLRuleIndexError);
  EXPECT_THROW(rules.GetRule(-1), lumivanex::ACLRuleIndexError);

  // An empty body and a body with the wrong root are treated differently: the first leaves the
  // current rules in place, the second replaces them with an empty list.
  rules.ParseRules("", kHost);
  EXPECT_EQ(rules.GetCount(), 2) << "an empty body keeps the rules";
  rules.ParseRules("<other><ACLRule aclId='c'/></other>", kHost);
  EXPECT_EQ(rules.GetCount(), 0) << "a body without a response element empties them";
  // The list is already empty at this point, so this checks that a truncated body neither adds a
  // rule nor throws.
  rules.ParseRules("<response><ACLRule", kHost);
  EXPECT_EQ(rules.GetCount(), 0);
}

TEST(AccessRuleList, DefaultRuleFromNameAndValue) {
  ACLRules rules;
  EXPECT_EQ(rules.GetDefaultRule().Get(), nullptr);
  // The default policy sits in the attributes of the response element itself, without an "ACLRule"
  // child, which is why the rule has no id and no sources.
  rules.ParseDefaultRule("<response Name='Default' Value='Allow'/>", kHost);
  auto rule = rules.GetDefaultRule();
  ASSERT_NE(rule.Get(), nullptr);
  EXPECT_EQ(rule->GetName(), "Default");
  EXPECT_EQ(rule->GetAction(), ACLRule::kAllow);
  EXPECT_TRUE(rule->IsDefault());
  EXPECT_EQ(rule->GetId(), "");
  EXPECT_TRUE(rule->GetSources()->empty());

  // For the same unusable bodies the two entry points differ: the list keeps the very object it
  // held before, while the free function returns null.
  for (const char* body : {"", "<other Name='x' Value='deny'/>", "<response"}) {
    rules.ParseDefaultRule(body, kHost);
    EXPECT_EQ(rules.GetDefaultRule().Get(), rule.Get()) << body;
    EXPECT_EQ(lumivanex::ParseDefaultACLRule(body, kHost).Get(), nullptr) << body;
  }
  rules.ParseRules("<response/>", kHost);
  EXPECT_EQ(rules.GetDefaultRule().Get(), rule.Get()) << "the rule list leaves the default";
  // A response without attributes still yields a rule, and that rule denies.
  EXPECT_EQ(lumivanex::ParseDefaultACLRule("<response/>", kHost)->GetAction(), ACLRule::kDeny);
}

TEST(AccessRuleList, FindByIdComparesExactly) {
  const std::string body =
      "<response><ACLRule aclId='r1' name='a'/><ACLRule aclId='R2' name='b'/></response>";
  // The body holds "r1" and "R2", so "R1" differs from the first id only in case and must find
  // nothing.
  EXPECT_EQ(lumivanex::FindACLRuleById(body, "R1").Get(), nullptr);
  auto found = lumivanex::FindACLRuleById(body, "R2");
  ASSERT_NE(found.Get(), nullptr);
  EXPECT_EQ(found->GetName(), "b");
  // The found rule carries its position in the whole body, here 1 as the second rule, not 0 as the
  // only result.
  EXPECT_EQ(found->GetPosition(), 1);
  // The lookup takes no host, so the rule it returns has an empty one.
  EXPECT_TRUE(found->GetHost().IsEmpty());
  EXPECT_EQ(lumivanex::FindACLRuleById("", "r1").Get(), nullptr);
  EXPECT_EQ(lumivanex::FindACLRuleById("<x><ACLRule aclId='r1'/></x>", "r1").Get(), nullptr);
}

}  // namespace
