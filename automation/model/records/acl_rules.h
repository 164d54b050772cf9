// A storage server's access-control list: the ordinary rules in list order and the default rule.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "automation/model/records/acl_rule.h"

namespace lumivanex {

// An index outside a rule list; collections answer it as an invalid argument, never letting it
// cross into a script.
class ACLRuleIndexError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// Filled from the bodies of the rule-list and default-policy replies; never written back.
class ACLRules : public ISerializable {
 public:
  bool Save(const xml::XmlElement& element) const override;
  // Refills the ordinary rules from the "ACLRule" children (name compared ignoring case) of
  // `element`, positions counted from 0; the default rule stays.
  bool Load(const xml::XmlElement& element) override;
  ~ACLRules() override = default;
  // As Load, each rule made with the server identity `host`.
  virtual bool LoadWithHost(const xml::XmlElement& element, const LVHostID& host);

  int32_t GetCount() const { return static_cast<int32_t>(rules_.size()); }
  // Raises ACLRuleIndexError for an index outside 0 to count-1.
  SharedPtr<ACLRule> GetRule(int32_t index) const;
  SharedPtr<ACLRule> GetDefaultRule() const { return defaultRule_; }
  // An ordinary rule named `name` ignoring case.
  bool HasRuleNamed(const std::string& name) const;
  // An empty body changes nothing; one without a "response" element empties the rules.
  void ParseRules(const std::string& body, const LVHostID& host);
  // The default rule from the "Name" and "Value" attributes of the "response" element; an empty
  // body or one without that element keeps the old one.
  void ParseDefaultRule(const std::string& body, const LVHostID& host);

 private:
  bool LoadRules(const xml::XmlElement& element, const LVHostID* host);

  std::vector<SharedPtr<ACLRule>> rules_;
  SharedPtr<ACLRule> defaultRule_;
};

// The default rule of a default-policy reply; empty where ParseDefaultRule keeps the old one.
SharedPtr<ACLRule> ParseDefaultACLRule(const std::string& body, const LVHostID& host);

// The first rule of a rule-list reply whose id equals `id` exactly, with its position and
// without a server identity; empty when there is none.
SharedPtr<ACLRule> FindACLRuleById(const std::string& body, const std::string& id);

}  // namespace lumivanex
