#pragma once

#include <string>

// The entries of an access-control rule: its interfaces, its destinations and its sources,
// each a text and a kind. Plain values.
class ACLRuleDescriptor {
 public:
  ACLRuleDescriptor(int kind, std::string value) : value_(std::move(value)), kind_(kind) {}
  virtual ~ACLRuleDescriptor() = default;
  const std::string& GetValue() const { return value_; }
  void SetValue(std::string value) { value_ = std::move(value); }
  int GetKind() const { return kind_; }

 private:
  std::string value_;
  int kind_;
};

// An interface entry (kind 0 when the rule reads it).
class ACLRuleDescriptorInterface : public ACLRuleDescriptor {
 public:
  using ACLRuleDescriptor::ACLRuleDescriptor;
};

// A destination entry (kind 0 when the rule reads it).
class ACLRuleDescriptorTO : public ACLRuleDescriptor {
 public:
  using ACLRuleDescriptor::ACLRuleDescriptor;
};

// A source entry, whose kind tells what its text names.
class ACLRuleDescriptorFROM : public ACLRuleDescriptor {
 public:
  static constexpr int kAddress = 0;
  static constexpr int kOther = 1;
  static constexpr int kIqn = 2;

  using ACLRuleDescriptor::ACLRuleDescriptor;
  // Kind 0 for a dotted IPv4 address, 2 for an iSCSI qualified name, 1 for anything else.
  explicit ACLRuleDescriptorFROM(std::string value);
};
