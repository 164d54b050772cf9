#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/model/acl_rule.h"
#include "foundation/memory/shared_ptr.h"

namespace xml {
class XmlElement;
}

// A server's access-control rules and default policy as the connection keeps them: the rules of
// the last "getACL" reply in the server's order, the default policy of the last
// "getDefaultACLPolicy" reply as a rule of its own, and the texts of both replies. Every refresh
// replaces the rules wholesale: rule objects a window still holds stay valid but leave the list.
// A plain value; no lock.
class ACLRules {
 public:
  // Keeps the reply and reads its "ACLRule" records; an empty text changes nothing, a text
  // that does not parse leaves no rules (the default rule stays).
  void LoadFromReply(const std::string& replyText);
  // The policy's name and action as a rule at kDefaultPosition; an empty text or one without a
  // "response" changes nothing.
  void LoadDefaultFromReply(const std::string& replyText);
  // Empties the list and appends a rule for each "ACLRule" child element (in any case), their
  // positions counted from 0 in document order; comments and other children count for nothing.
  void Load(const xml::XmlElement& response);

  const std::string& GetRulesReply() const { return rulesReply_; }
  const std::string& GetDefaultPolicyReply() const { return defaultPolicyReply_; }

  int GetCount() const { return static_cast<int>(rules_.size()); }
  // The rule at `index`; empty outside the list.
  SharedPtr<ACLRule> GetRule(int index) const;
  // Empty until the first default-policy reply.
  const SharedPtr<ACLRule>& GetDefaultRule() const { return defaultRule_; }
  // An ordinary rule has that name, compared without regard to case.
  bool IsNameUsed(std::string_view name) const;

 private:
  std::string rulesReply_;
  std::string defaultPolicyReply_;
  std::vector<SharedPtr<ACLRule>> rules_;
  SharedPtr<ACLRule> defaultRule_;
};
