// A server's access rules as the console reads them from the "getACL" and
// "getDefaultACLPolicy" replies, and the interface value the rule dialogs suggest from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/model/acl_rule.h"
#include "console/model/acl_rules.h"
#include "console/model/network_interface.h"

namespace {

// The arguments are pasted in as raw XML without escaping, so `fields` must be well-formed child
// elements, or empty for a record with just an id and a name.
std::string RuleRecord(const std::string& id, const std::string& name, const std::string& fields) {
  return "<ACLRule><aclId>" + id + "</aclId><name>" + name + "</name>" + fields + "</ACLRule>";
}

std::string Reply(const std::string& records) { return "<response>" + records + "</response>"; }

// The one rule of a reply whose only record holds `fields`.
SharedPtr<ACLRule> OnlyRule(const std::string& fields) {
  ACLRules rules;
  rules.LoadFromReply(Reply(RuleRecord("1", "r", fields)));
  // EXPECT and not ASSERT, since a fatal assertion returns without a value and does not compile in
  // a function that returns one. The returned reference keeps the rule alive after `rules` is
  // gone.
  EXPECT_EQ(rules.GetCount(), 1);
  return rules.GetRule(0);
}

// An entry reduced to its text and kind, so that whole lists can be compared with one EXPECT_EQ
// whatever the entry type.
struct EntryView {
  std::string text;
  int kind;
  bool operator==(const EntryView&) const = default;
};

template <typename Entry>
std::vector<EntryView> View(const std::vector<SharedPtr<Entry>>& entries) {
  std::vector<EntryView> view;
  for (const SharedPtr<Entry>& entry : entries) view.push_back({entry->GetValue(), entry->GetKind()});
  return view;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EntryView. A failure then shows an entry as "host01" kind 1 instead of raw bytes.
void PrintTo(const EntryView& entry, std::ostream* out) { *out << '"' << entry.text << "\" kind " << entry.kind; }

TEST(AccessRulesModel, RecordsBecomeRulesInTheServersOrder) {
  ACLRules rules;
  // The comment and the Other element sit between records to prove that positions count rules and
  // not child nodes: C is the fifth child but must get position 2. Its lower-case tag shows that
  // the record's element name is matched without case.
  rules.LoadFromReply(Reply(RuleRecord("11", "A", "<action>allow</action>") + "<!-- between -->" +
                            RuleRecord("12", "B", "") + "<Other/>" + "<aclrule><aclId>13</aclId><name>C</name></aclrule>"));
  // Fatal, because the loop below dereferences three rules.
  ASSERT_EQ(rules.GetCount(), 3);
  const char* const names[] = {"A", "B", "C"};
  const char* const ids[] = {"11", "12", "13"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rules.GetRule(i)->GetPosition(), i) << "a comment or another element takes no place";
    EXPECT_EQ(rules.GetRule(i)->GetName(), names[i]);
    EXPECT_EQ(rules.GetRule(i)->GetId(), ids[i]);
    EXPECT_FALSE(rules.GetRule(i)->IsDefault());
  }
  // One past the end and a negative index both give an empty reference.
  EXPECT_EQ(rules.GetRule(3).Get(), nullptr);
  EXPECT_EQ(rules.GetRule(-1).Get(), nullptr);
}

TEST(AccessRulesModel, ActionsAllowOnlyForAllowInAnyCase) {
  struct Case {
    const char* fields;
    int action;
  };
  // Whatever is not exactly the word "allow", apart from case, must deny: a trailing space, an
  // empty text and a missing element all do. The value ignores case but the element name does not,
  // so "Action" counts as missing.
  const Case cases[] = {
      {"<action>ALLOW</action>", ACLRule::kAllow}, {"<action>allow</action>", ACLRule::kAllow},
      {"<action>allow </action>", ACLRule::kDeny}, {"<action></action>", ACLRule::kDeny},
      {"", ACLRule::kDeny},                        {"<action>deny</action>", ACLRule::kDeny},
      {"<Action>allow</Action>", ACLRule::kDeny},  // the child is found by its exact name
  };
  for (const Case& c : cases) EXPECT_EQ(OnlyRule(c.fields)->GetAction(), c.action) << c.fields;
  EXPECT_EQ(ACLActionToText(ACLRule::kAllow), "allow");
  EXPECT_EQ(ACLActionToText(ACLRule::kDeny), "deny");
  // A number that is neither action gives an empty text rather than one of the two words.
  EXPECT_EQ(ACLActionToText(7), "");
}

TEST(AccessRulesModel, EntriesSplitAtTheGroupSeparatorAndSourcesTellTheirKind) {
  using Views = std::vector<EntryView>;
  struct Case {
    const char* source;
    Views sources;
  };
  const Case cases[] = {
      {"10.0.0.5|host01|iqn.2026-12.local.lumivane:a", {{"10.0.0.5", 0}, {"host01", 1}, {"iqn.2026-12.local.lumivane:a", 2}}},
      {"IQN.2026-12.local.lumivane:a|iqn.2026-12.Local.lumivane:a|255.255.255.255",
       {{"IQN.2026-12.local.lumivane:a", 1}, {"iqn.2026-12.Local.lumivane:a", 1}, {"255.255.255.255", 1}}},
      {"a||b|", {{"a", 1}, {"", 1}, {"b", 1}, {"", 1}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const SharedPtr<ACLRule> rule = OnlyRule(std::string("<source>") + c.source + "</source>");
    EXPECT_EQ(View(*rule->GetSources()), c.sources) << c.source;
  }
  // Destinations and interfaces split in the same way, but their entries all report kind 0 here,
  // whatever the text looks like.
  const SharedPtr<ACLRule> rule = OnlyRule(
      "<destination>iqn.t1|iqn.t2</destination><interface>10.0.0.1|10.0.0.2</interface>");
  EXPECT_EQ(View(*rule->GetDestinations()), (Views{{"iqn.t1", 0}, {"iqn.t2", 0}}));
  EXPECT_EQ(View(*rule->GetInterfaces()), (Views{{"10.0.0.1", 0}, {"10.0.0.2", 0}}));
  EXPECT_TRUE(OnlyRule("")->GetSources()->empty()) << "a missing list is an empty one";
}

TEST(AccessRulesModel, AnEmptyReplyKeepsTheRulesAndOneThatIsNotXmlEmptiesThem) {
  ACLRules rules;
  rules.LoadFromReply(Reply(RuleRecord("1", "A", "")));
  rules.LoadDefaultFromReply("<response><defaultAction>allow</defaultAction></response>");
  // Held to compare identity: after the empty reply the list must still contain this very object,
  // not an equal one. It also outlives the emptying further down.
  const SharedPtr<ACLRule> kept = rules.GetRule(0);
  rules.LoadFromReply("");
  ASSERT_EQ(rules.GetCount(), 1);
  EXPECT_EQ(rules.GetRule(0).Get(), kept.Get());
  rules.LoadFromReply("not <xml");
  EXPECT_EQ(rules.GetCount(), 0);
  EXPECT_EQ(kept->GetName(), "A") << "a rule a window still holds stays valid";
  ASSERT_NE(rules.GetDefaultRule().Get(), nullptr) << "the default rule stays";
  EXPECT_EQ(rules.GetDefaultRule()->GetAction(), ACLRule::kAllow);
}

TEST(AccessRulesModel, TheDefaultPolicyBecomesARuleAtTheDefaultPosition) {
  struct Case {
    const char* reply;
    const char* name;
    int action;
  };
  // Two reply forms are accepted. With Name and Value children, these give the rule's name and
  // action; otherwise the element's own tag is the name and its text the action. The third row
  // shows that a comment before the element is passed over. A response without children still
  // makes a rule, unnamed and denying.
  const Case cases[] = {
      {"<response><Name>DefaultAccessPolicy</Name><Value>Allow</Value></response>", "DefaultAccessPolicy",
       ACLRule::kAllow},
      {"<response><defaultAction>allow</defaultAction></response>", "defaultAction", ACLRule::kAllow},
      {"<response><!-- c --><defaultAction>deny</defaultAction></response>", "defaultAction", ACLRule::kDeny},
      {"<response/>", "", ACLRule::kDeny},
  };
  for (const Case& c : cases) {
    ACLRules rules;
    // Until a reply has been loaded there is no default rule, which callers must tell apart from
    // one that denies.
    EXPECT_EQ(rules.GetDefaultRule().Get(), nullptr);
    rules.LoadDefaultFromReply(c.reply);
    const SharedPtr<ACLRule> rule = rules.GetDefaultRule();
    ASSERT_NE(rule.Get(), nullptr) << c.reply;
    EXPECT_TRUE(rule->IsDefault());
    EXPECT_EQ(rule->GetName(), c.name) << c.reply;
    EXPECT_EQ(rule->GetAction(), c.action) << c.reply;
    EXPECT_TRUE(rule->GetId().empty());
    EXPECT_EQ(rules.GetCount(), 0) << "the default rule is no ordinary rule";
    // Unlike LoadFromReply, which empties the ordinary rules on text that is not XML, the default
    // rule survives both bad and empty replies, as the same object.
    rules.LoadDefaultFromReply("no xml");
    rules.LoadDefaultFromReply("");
    EXPECT_EQ(rules.GetDefaultRule().Get(), rule.Get()) << "a reply without a response changes nothing";
  }
}

TEST(AccessRulesModel, ClonesCopyTheRuleAndADeepOneItsEntries) {
  const SharedPtr<ACLRule> rule = OnlyRule(
      "<action>allow</action><source>10.0.0.5|iqn.2026-12.local.lumivane:a</source>"
      "<destination>iqn.t1</destination><interface>10.0.0.1</interface>");
  // A freshly loaded single rule has position 0, so 4 proves that the clone copies the position
  // instead of starting anew.
  rule->SetPosition(4);
  for (const bool deep : {false, true}) {
    const SharedPtr<ACLRule> copy = rule->Clone(deep);
    EXPECT_EQ(copy->GetId(), "1");
    EXPECT_EQ(copy->GetName(), "r");
    EXPECT_EQ(copy->GetAction(), ACLRule::kAllow);
    EXPECT_EQ(copy->GetPosition(), 4);
    // A shallow clone has empty lists; it does not share those of the original. The deep one must
    // repeat texts and kinds.
    EXPECT_EQ(View(*copy->GetSources()), deep ? View(*rule->GetSources()) : std::vector<EntryView>{}) << deep;
    EXPECT_EQ(View(*copy->GetDestinations()).size(), deep ? 1u : 0u);
    EXPECT_EQ(View(*copy->GetInterfaces()).size(), deep ? 1u : 0u);
  }
  // The two edits catch different mistakes: setting a value would reach the original if the clone
  // shared its entries, and clearing would if it shared the list itself.
  const SharedPtr<ACLRule> deep = rule->Clone(true);
  (*deep->GetSources())[0]->SetValue("10.0.0.6");
  deep->GetDestinations()->clear();
  deep->SetName("changed");
  EXPECT_EQ((*rule->GetSources())[0]->GetValue(), "10.0.0.5");
  EXPECT_EQ(rule->GetDestinations()->size(), 1u);
  EXPECT_EQ(rule->GetName(), "r");
  EXPECT_EQ(rule->GetSources().Get(), rule->GetSources().Get()) << "the getters hand out the rule's own lists";
}

TEST(AccessRulesModel, DuplicatesAreFoundWithoutCaseWithinOneKind) {
  const SharedPtr<ACLRule> rule = OnlyRule(
      "<source>10.0.0.5|Host01|iqn.2026-12.local.lumivane:a</source><destination>iqn.T1</destination>"
      "<interface>10.0.0.1</interface>");
  // "Unique" means not yet present, so false reports a duplicate. Each check looks within one kind
  // of entry.
  EXPECT_FALSE(rule->IsIpAddressUnique("10.0.0.5"));
  EXPECT_TRUE(rule->IsIpAddressUnique("10.0.0.6"));
  EXPECT_FALSE(rule->IsDnsNameUnique("HOST01"));
  EXPECT_TRUE(rule->IsDnsNameUnique("10.0.0.5")) << "an address and a name with one text are two kinds";
  EXPECT_FALSE(rule->IsIqnUnique("iqn.2026-12.local.lumivane:A"));
  EXPECT_TRUE(rule->IsIqnUnique("iqn.2026-12.local.lumivane:b"));
  EXPECT_FALSE(rule->IsTargetUnique("iqn.t1"));
  EXPECT_FALSE(rule->IsInterfaceUnique("10.0.0.1"));
  EXPECT_TRUE(rule->IsInterfaceUnique("10.0.0.5"));
  EXPECT_TRUE(rule->HasSource(ACLRuleDescriptorFROM::kOther, "host01"));
  EXPECT_FALSE(rule->HasSource(ACLRuleDescriptorFROM::kIqn, "host01"));
}

TEST(AccessRulesModel, NamesAreUsedWithoutCaseAndNotByTheDefaultRule) {
  ACLRules rules;
  rules.LoadFromReply(Reply(RuleRecord("1", "rule1", "") + RuleRecord("2", "Other", "")));
  rules.LoadDefaultFromReply("<response><Name>Fallback</Name><Value>deny</Value></response>");
  struct Case {
    const char* name;
    bool used;
  };
  // "rule" must not match "rule1", so whole names are compared. "Fallback" belongs to the default
  // rule and remains free for an ordinary one.
  const Case cases[] = {{"rule1", true}, {"RULE1", true}, {"other", true}, {"rule", false},
                        {"Fallback", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(rules.IsNameUsed(c.name), c.used) << c.name;
}

TEST(AccessRulesNetworkInterface, EqualityAndText) {
  const SharedPtr<NetworkInterface> a(new NetworkInterface("10.0.0.1"));
  // The port after the colon plays no part: this value must equal the plain 10.0.0.1.
  const SharedPtr<NetworkInterface> sameWithPort(new LumivaneNetworkInterface("10.0.0.1:3260"));
  const SharedPtr<NetworkInterface> other(new NetworkInterface("10.0.0.2"));
  EXPECT_TRUE(a->IsEqual(sameWithPort)) << "the kinds do not matter";
  EXPECT_FALSE(a->IsEqual(other));
  EXPECT_FALSE(a->IsEqual(SharedPtr<NetworkInterface>()));
  EXPECT_EQ(a->GetText(), "10.0.0.1");
  EXPECT_EQ(NetworkInterface().GetText(), "0.0.0.0");
  NetworkInterface changed;
  changed.SetAddress(std::string_view("10.0.0.2"));
  EXPECT_TRUE(changed.IsEqual(other));
  changed.SetAddress(std::string_view("not an address"));
  EXPECT_EQ(changed.GetText(), "0.0.0.0");
}

}  // namespace
