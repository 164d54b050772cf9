/*
 * Answers property lookups by name from four stored texts and empties them together.
 */
#include "console/model/chap_authentication_descriptor.h"

#include "foundation/values/text_compare.h"

// A known name returns its text even when that is empty; `defaultText` serves only names that
// match none of the four.
std::string CHAPAuthenticationDescriptor::GetProperty(const std::string& name,
                                                      const std::string& defaultText) const {
  if (EqualsIgnoringCase(name, "LocalName")) return localName_;
  if (EqualsIgnoringCase(name, "LocalSecret")) return localSecret_;
  if (EqualsIgnoringCase(name, "PeerName")) return peerName_;
  if (EqualsIgnoringCase(name, "PeerSecret")) return peerSecret_;
  return defaultText;
}

void CHAPAuthenticationDescriptor::Clear() {
  localName_.clear();
  localSecret_.clear();
  peerName_.clear();
  peerSecret_.clear();
}
