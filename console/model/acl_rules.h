#pragma once

#include <string>
#include <vector>

#include "console/model/acl_rule.h"
#include "foundation/memory/shared_ptr.h"

// A server's access-control rules and default policy as the connection keeps them: the texts of
// the last "getACL" and "getDefaultACLPolicy" replies, which the access-rule pages read into
// their rules, and the rules of the last list in its order. An empty text changes nothing. A
// plain value; no lock.
class ACLRules {
 public:
  // Keeps the reply and reads its "ACLRule" records, their positions counted from 0 in the
  // reply's order and their lists split at '|'; a text that does not parse lists none.
  void LoadRules(const std::string& replyText);
  void LoadDefaultPolicy(const std::string& replyText) {
    if (!replyText.empty()) defaultPolicyReply_ = replyText;
  }
  const std::string& GetRulesReply() const { return rulesReply_; }
  const std::string& GetDefaultPolicyReply() const { return defaultPolicyReply_; }

  int GetCount() const { return static_cast<int>(rules_.size()); }
  // The rule at `index`; empty outside the list.
  SharedPtr<ACLRule> GetRule(int index) const;

 private:
  std::string rulesReply_;
  std::string defaultPolicyReply_;
  std::vector<SharedPtr<ACLRule>> rules_;
};
