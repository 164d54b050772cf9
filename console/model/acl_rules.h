#pragma once

#include <string>

// A server's access-control rules and default policy as the connection keeps them: the texts of
// the last "getACL" and "getDefaultACLPolicy" replies, which the access-rule pages read into
// their rules. An empty text changes nothing. A plain value; no lock.
class ACLRules {
 public:
  void LoadRules(const std::string& replyText) {
    if (!replyText.empty()) rulesReply_ = replyText;
  }
  void LoadDefaultPolicy(const std::string& replyText) {
    if (!replyText.empty()) defaultPolicyReply_ = replyText;
  }
  const std::string& GetRulesReply() const { return rulesReply_; }
  const std::string& GetDefaultPolicyReply() const { return defaultPolicyReply_; }

 private:
  std::string rulesReply_;
  std::string defaultPolicyReply_;
};
