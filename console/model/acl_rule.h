#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/model/acl_rule_descriptors.h"
#include "foundation/memory/shared_ptr.h"

namespace xml {
class XmlElement;
}

// "allow" for kAllow, "deny" for kDeny, an empty text for any other action.
std::string ACLActionToText(int action);
// kAllow for "allow" in any case, kDeny for every other text, an empty one included.
int ACLActionFromText(std::string_view text);

// One access-control rule of a server as its "getACL" reply lists it: the server's identifier
// of the rule ("aclId"), its name, its action, its place in the server's list and its source,
// destination and interface entries. The default rule, which stands for the server's default
// policy, has the position kDefaultPosition, no id and no entries. The three entry lists always
// exist and are shared: whoever holds the rule changes its entries in place. The dialogs edit
// deep clones, so a copy that would silently share or drop the lists is not offered.
class ACLRule {
 public:
  using Sources = std::vector<SharedPtr<ACLRuleDescriptorFROM>>;
  using Destinations = std::vector<SharedPtr<ACLRuleDescriptorTO>>;
  using Interfaces = std::vector<SharedPtr<ACLRuleDescriptorInterface>>;
  static constexpr int kAllow = 0;
  static constexpr int kDeny = 1;
  static constexpr int kDefaultPosition = -2;

  ACLRule() = default;
  ACLRule(std::string name, int action) : name_(std::move(name)), action_(action) {}
  ACLRule(std::string id, std::string name) : id_(std::move(id)), name_(std::move(name)) {}
  ACLRule(const ACLRule&) = delete;
  ACLRule& operator=(const ACLRule&) = delete;
  ACLRule(ACLRule&&) = default;
  ACLRule& operator=(ACLRule&&) = default;

  // A new rule with this one's position, id, name and action; with `deep`, a copy of every entry
  // in order, else no entries.
  SharedPtr<ACLRule> Clone(bool deep) const;
  // Reads id, name, action and the '|'-joined entry lists of an "ACLRule" record; an element
  // that is not valid changes nothing. The position is the list's to set.
  void Load(const xml::XmlElement& record);

  const std::string& GetId() const { return id_; }
  const std::string& GetName() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int GetAction() const { return action_; }
  void SetAction(int action) { action_ = action; }
  int GetPosition() const { return position_; }
  void SetPosition(int position) { position_ = position; }
  bool IsDefault() const { return position_ == kDefaultPosition; }

  const SharedPtr<Sources>& GetSources() const { return sources_; }
  const SharedPtr<Destinations>& GetDestinations() const { return destinations_; }
  const SharedPtr<Interfaces>& GetInterfaces() const { return interfaces_; }

  // An entry of the list with that kind whose text equals `text` without regard to case.
  bool HasSource(int kind, std::string_view text) const;
  bool HasDestination(int kind, std::string_view text) const;
  bool HasInterface(int kind, std::string_view text) const;
  bool IsIpAddressUnique(std::string_view text) const { return !HasSource(ACLRuleDescriptorFROM::kAddress, text); }
  bool IsDnsNameUnique(std::string_view text) const { return !HasSource(ACLRuleDescriptorFROM::kOther, text); }
  bool IsIqnUnique(std::string_view text) const { return !HasSource(ACLRuleDescriptorFROM::kIqn, text); }
  bool IsTargetUnique(std::string_view text) const { return !HasDestination(0, text); }
  bool IsInterfaceUnique(std::string_view text) const { return !HasInterface(0, text); }

 private:
  int position_ = 0;
  std::string id_;
  std::string name_;
  int action_ = kDeny;
  SharedPtr<Sources> sources_{new Sources()};
  SharedPtr<Destinations> destinations_{new Destinations()};
  SharedPtr<Interfaces> interfaces_{new Interfaces()};
};
