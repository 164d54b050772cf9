#include "console/model/acl_rule_descriptors.h"

#include "foundation/network/address_text.h"
#include "foundation/network/iqn_names.h"

namespace {

int SourceKind(const std::string& text) {
  if (IsIPv4Address(text)) return ACLRuleDescriptorFROM::kAddress;
  if (IsValidIqn(text)) return ACLRuleDescriptorFROM::kIqn;
  return ACLRuleDescriptorFROM::kOther;
}

}  // namespace

// The text is copied: the order in which the base's arguments are made is not fixed.
ACLRuleDescriptorFROM::ACLRuleDescriptorFROM(std::string value)
    : ACLRuleDescriptor(SourceKind(value), value) {}
