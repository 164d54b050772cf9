#include "automation/model/records/acl_rule.h"

#include "automation/core/utilities/text_utilities.h"
#include "foundation/network/iqn_names.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"

namespace lumivanex {

namespace {

constexpr char kListSeparator[] = "|";

int32_t SourceKind(const std::string& text) {
  if (IsIPv4AddressStrict(text)) return ACLRuleDescriptorFROM::kAddress;
  if (IsValidIqn(text)) return ACLRuleDescriptorFROM::kIqn;
  return ACLRuleDescriptorFROM::kDnsName;
}

// The pieces of a list attribute; `make` turns each piece into an entry.
template <class Descriptor, class Make>
SharedPtr<ACLRuleDescriptorList<Descriptor>> ReadList(const std::string& text, Make make) {
  SharedPtr<ACLRuleDescriptorList<Descriptor>> list(new ACLRuleDescriptorList<Descriptor>);
  std::vector<std::string> pieces;
  SplitString(text, pieces, kListSeparator);
  for (const std::string& piece : pieces) list->push_back(SharedPtr<Descriptor>(make(piece)));
  return list;
}

template <class Descriptor>
SharedPtr<ACLRuleDescriptorList<Descriptor>> DeepCopy(
    const SharedPtr<ACLRuleDescriptorList<Descriptor>>& list) {
  SharedPtr<ACLRuleDescriptorList<Descriptor>> copy(new ACLRuleDescriptorList<Descriptor>);
  if (list.Get() == nullptr) return copy;
  for (const SharedPtr<Descriptor>& entry : *list) {
    copy->push_back(SharedPtr<Descriptor>(new Descriptor(*entry)));
  }
  return copy;
}

template <class Descriptor>
bool Holds(const SharedPtr<ACLRuleDescriptorList<Descriptor>>& list, int32_t kind,
           const std::string& text) {
  if (list.Get() == nullptr) return false;
  for (const SharedPtr<Descriptor>& entry : *list) {
    if (entry->GetKind() == kind && EqualsIgnoringCase(entry->GetText(), text)) return true;
  }
  return false;
}

}  // namespace

ACLRuleDescriptorFROM::ACLRuleDescriptorFROM(const std::string& text)
    : ACLRuleDescriptor(SourceKind(text), text) {}

ACLRule::ACLRule(const LVHostID& host) : ACLRule(std::string(), kDeny, host) {}

ACLRule::ACLRule(const std::string& name, int32_t action, const LVHostID& host)
    : name_(name),
      action_(action),
      sources_(new Sources),
      destinations_(new Destinations),
      interfaces_(new Interfaces),
      host_(host) {}

ACLRule::ACLRule(const ACLRule& other, const LVHostID& host)
    : ACLRule(other.name_, other.action_, host) {
  position_ = other.position_;
  id_ = other.id_;
}

bool ACLRule::Save(const xml::XmlElement&) const { return true; }

bool ACLRule::Load(const xml::XmlElement& element) {
  if (!element.IsValid()) return false;
  id_ = element.GetAttribute("aclId", "");
  name_ = element.GetAttribute("name", "");
  action_ = ActionFromText(element.GetAttribute("action", ""));
  sources_ = ReadList<ACLRuleDescriptorFROM>(
      element.GetAttribute("source", ""),
      [](const std::string& piece) { return new ACLRuleDescriptorFROM(piece); });
  destinations_ = ReadList<ACLRuleDescriptorTO>(
      element.GetAttribute("destination", ""),
      [](const std::string& piece) { return new ACLRuleDescriptorTO(0, piece); });
  interfaces_ = ReadList<ACLRuleDescriptorInterface>(
      element.GetAttribute("interface", ""),
      [](const std::string& piece) { return new ACLRuleDescriptorInterface(0, piece); });
  return true;
}

ACLRule* ACLRule::Clone(bool deep) const {
  auto* clone = new ACLRule(*this);
  if (deep) {
    clone->sources_ = DeepCopy(sources_);
    clone->destinations_ = DeepCopy(destinations_);
    clone->interfaces_ = DeepCopy(interfaces_);
  }
  return clone;
}

void ACLRule::SetHost(const LVHostID& host) { host_ = host; }

bool ACLRule::HasSource(int32_t kind, const std::string& text) const {
  return Holds(sources_, kind, text);
}

bool ACLRule::HasDestination(int32_t kind, const std::string& text) const {
  return Holds(destinations_, kind, text);
}

bool ACLRule::HasInterface(int32_t kind, const std::string& text) const {
  return Holds(interfaces_, kind, text);
}

std::string ACLRule::ActionToText(int32_t action) {
  if (action == kAllow) return "allow";
  if (action == kDeny) return "deny";
  return {};
}

int32_t ACLRule::ActionFromText(const std::string& text) {
  return EqualsIgnoringCase(text, "allow") ? kAllow : kDeny;
}

}  // namespace lumivanex
