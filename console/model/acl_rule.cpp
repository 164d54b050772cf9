/*
 * Builds a rule's three entry lists from the '|'-joined texts of its record, copies them for deep
 * clones and searches them by kind and text. Load puts newly built lists in place of the old ones,
 * while Clone fills the empty lists that its fresh rule already has. The templates above the
 * methods do this work once for the three entry types.
 */
#include "console/model/acl_rule.h"

#include "foundation/text/text_lists.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"

namespace {

// The entries of one of a rule's lists, which the reply gives as one text joined by '|'. Every
// piece counts, empty ones included, so the console shows what the server holds.
template <typename Entry, typename Make>
SharedPtr<std::vector<SharedPtr<Entry>>> RuleEntriesOf(const std::string& text, Make make) {
  SharedPtr<std::vector<SharedPtr<Entry>>> entries(new std::vector<SharedPtr<Entry>>());
  // A missing element and an empty one both arrive as "", so either gives a list without entries
  // rather than one entry with an empty text.
  if (text.empty()) return entries;
  std::vector<std::string> pieces;
  SplitString(text, pieces, "|");
  for (std::string& piece : pieces) entries->push_back(SharedPtr<Entry>(make(std::move(piece))));
  return entries;
}

template <typename Entry>
void CopyRuleEntries(const std::vector<SharedPtr<Entry>>& from, std::vector<SharedPtr<Entry>>& to) {
  // Copying the entry carries its kind over as stored; the kind is not worked out again from the
  // text, which SetValue may have changed since.
  for (const SharedPtr<Entry>& entry : from) to.push_back(SharedPtr<Entry>(new Entry(*entry)));
}

template <typename Entry>
bool HoldsRuleEntry(const std::vector<SharedPtr<Entry>>& entries, int kind, std::string_view text) {
  for (const SharedPtr<Entry>& entry : entries) {
    if (entry->GetKind() == kind && EqualsIgnoringCase(entry->GetValue(), text)) return true;
  }
  return false;
}

}  // namespace

std::string ACLActionToText(int action) {
  switch (action) {
    case ACLRule::kAllow:
      return "allow";
    case ACLRule::kDeny:
      return "deny";
    default:
      return "";
  }
}

int ACLActionFromText(std::string_view text) {
  return EqualsIgnoringCase(text, "allow") ? ACLRule::kAllow : ACLRule::kDeny;
}

SharedPtr<ACLRule> ACLRule::Clone(bool deep) const {
  SharedPtr<ACLRule> copy(new ACLRule(id_, name_));
  copy->position_ = position_;
  copy->action_ = action_;
  if (deep) {
    CopyRuleEntries(*sources_, *copy->sources_);
    CopyRuleEntries(*destinations_, *copy->destinations_);
    CopyRuleEntries(*interfaces_, *copy->interfaces_);
  }
  return copy;
}

void ACLRule::Load(const xml::XmlElement& record) {
  if (!record.IsValid()) return;
  id_ = record.GetChildText("aclId", "");
  name_ = record.GetChildText("name", "");
  action_ = ACLActionFromText(record.GetChildText("action", ""));
  // A list pointer taken before this call keeps the old entries, since the member is pointed at a
  // new list.
  sources_ = RuleEntriesOf<ACLRuleDescriptorFROM>(record.GetChildText("source", ""), [](std::string text) {
    return new ACLRuleDescriptorFROM(std::move(text));
  });
  destinations_ = RuleEntriesOf<ACLRuleDescriptorTO>(record.GetChildText("destination", ""), [](std::string text) {
    // Kind 0 is what IsTargetUnique searches for, and IsInterfaceUnique does the same with the
    // interfaces below; a source gets its kind from its text.
    return new ACLRuleDescriptorTO(0, std::move(text));
  });
  interfaces_ = RuleEntriesOf<ACLRuleDescriptorInterface>(record.GetChildText("interface", ""), [](std::string text) {
    return new ACLRuleDescriptorInterface(0, std::move(text));
  });
}

bool ACLRule::HasSource(int kind, std::string_view text) const { return HoldsRuleEntry(*sources_, kind, text); }
bool ACLRule::HasDestination(int kind, std::string_view text) const { return HoldsRuleEntry(*destinations_, kind, text); }
bool ACLRule::HasInterface(int kind, std::string_view text) const { return HoldsRuleEntry(*interfaces_, kind, text); }
