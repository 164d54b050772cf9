// One rule of a storage server's access-control list, with its source, destination and
// interface lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "automation/model/servers/lv_host_id.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

namespace lumivanex {

// One entry of a rule's list: the text as the server spells it and what the text is.
template <int Tag>
class ACLRuleDescriptor {
 public:
  ACLRuleDescriptor(int32_t kind, std::string text) : text_(std::move(text)), kind_(kind) {}
  ACLRuleDescriptor(const ACLRuleDescriptor&) = default;

  const std::string& GetText() const { return text_; }
  int32_t GetKind() const { return kind_; }

 private:
  std::string text_;
  int32_t kind_;
};

// A source of connections: kind 0 an IPv4 address, 1 a DNS name, 2 an IQN.
class ACLRuleDescriptorFROM : public ACLRuleDescriptor<0> {
 public:
  enum Kind : int32_t { kAddress = 0, kDnsName = 1, kIqn = 2 };
  using ACLRuleDescriptor::ACLRuleDescriptor;
  // The kind decided from the text: an address the strict parser accepts, else an IQN, else a
  // DNS name.
  explicit ACLRuleDescriptorFROM(const std::string& text);
};
// A destination target's IQN (kind 0 when read from a reply).
using ACLRuleDescriptorTO = ACLRuleDescriptor<1>;
// A server interface address (kind 0 when read from a reply).
using ACLRuleDescriptorInterface = ACLRuleDescriptor<2>;

template <class Descriptor>
using ACLRuleDescriptorList = std::vector<SharedPtr<Descriptor>>;

class ICloneable {
 public:
  virtual class ACLRule* Clone(bool deep) const = 0;

 protected:
  ~ICloneable() = default;
};

// A rule as the server's list reply gives it. Copies share the three lists; Clone(true) copies
// them. One thread uses a rule.
class ACLRule : public ISerializable, public ICloneable {
 public:
  using Sources = ACLRuleDescriptorList<ACLRuleDescriptorFROM>;
  using Destinations = ACLRuleDescriptorList<ACLRuleDescriptorTO>;
  using Interfaces = ACLRuleDescriptorList<ACLRuleDescriptorInterface>;

  static constexpr int32_t kAllow = 0;
  static constexpr int32_t kDeny = 1;
  // The position of the default rule, which stands after every ordinary rule.
  static constexpr int32_t kDefaultPosition = -2;

  // Without lists: only for a loader that calls Load at once.
  ACLRule() = default;
  // Deny, at position 0, with new empty lists.
  explicit ACLRule(const LVHostID& host);
  ACLRule(const std::string& name, int32_t action, const LVHostID& host);
  // Position, id, name and action of `other`, new empty lists.
  ACLRule(const ACLRule& other, const LVHostID& host);
  ACLRule(const ACLRule& other) = default;

  // Rules are never written back: nothing is written.
  bool Save(const xml::XmlElement& element) const override;
  // Reads the attributes "aclId", "name", "action", "source", "destination" and "interface";
  // the lists are cut at "|". An element that is no element changes nothing.
  bool Load(const xml::XmlElement& element) override;
  ~ACLRule() override = default;
  virtual ACLRule* Self() { return this; }
  virtual bool IsValid() const { return true; }
  ACLRule* Clone(bool deep) const override;

  std::string GetId() const { return id_; }
  std::string GetName() const { return name_; }
  int32_t GetPosition() const { return position_; }
  int32_t GetAction() const { return action_; }
  void SetName(const std::string& name) { name_ = name; }
  void SetPosition(int32_t position) { position_ = position; }
  void SetAction(int32_t action) { action_ = action; }
  SharedPtr<Sources> GetSources() const { return sources_; }
  SharedPtr<Destinations> GetDestinations() const { return destinations_; }
  SharedPtr<Interfaces> GetInterfaces() const { return interfaces_; }
  LVHostID GetHost() const { return host_; }
  void SetHost(const LVHostID& host);
  bool IsDefault() const { return position_ == kDefaultPosition; }

  // An entry of that kind whose text equals `text` ignoring case.
  bool HasSource(int32_t kind, const std::string& text) const;
  bool HasDestination(int32_t kind, const std::string& text) const;
  bool HasInterface(int32_t kind, const std::string& text) const;
  bool IsSourceIPUnique(const std::string& text) const { return !HasSource(0, text); }
  bool IsSourceDNSUnique(const std::string& text) const { return !HasSource(1, text); }
  bool IsSourceIQNUnique(const std::string& text) const { return !HasSource(2, text); }
  bool IsDestinationUnique(const std::string& text) const { return !HasDestination(0, text); }
  bool IsInterfaceUnique(const std::string& text) const { return !HasInterface(0, text); }

  // "allow" for 0, "deny" for 1, else empty.
  static std::string ActionToText(int32_t action);
  // 0 for "allow" in any letter case, 1 for every other text.
  static int32_t ActionFromText(const std::string& text);
  static std::string DestinationSeparator() { return "|"; }
  static std::string InterfaceSeparator() { return "|"; }

 private:
  int32_t position_ = 0;
  std::string id_;
  std::string name_;
  int32_t action_ = kDeny;
  SharedPtr<Sources> sources_;
  SharedPtr<Destinations> destinations_;
  SharedPtr<Interfaces> interfaces_;
  LVHostID host_;
};

}  // namespace lumivanex
