/*
 * Builds permissions from reply records, answers property lookups by name and judges whether the
 * credentials are usable. The CHAP type is stored rather than computed on each read: the
 * constructor derives it through UpdateAuthenticationType, and Assign copies it. Code that changes
 * the credentials through GetData must call UpdateAuthenticationType afterwards, or the type stays
 * as it was.
 */
#include "console/model/permission.h"

#include "foundation/text/unicode_text.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"

namespace {

// Counted in UTF-8 characters, not bytes, so a secret of six two-byte characters is too short.
constexpr std::size_t kShortestSecret = 12;
constexpr char kChapPrefix[] = "CHAP";

bool SecretLongEnough(const std::string& secret) { return Utf8CharacterCount(secret) >= kShortestSecret; }

}  // namespace

Permission::Permission(std::string id, std::string targetName, const CHAPAuthenticationDescriptor& chap)
    : id_(std::move(id)), targetName_(std::move(targetName)), chap_(chap) {
  UpdateAuthenticationType();
}

SharedPtr<Permission> Permission::FromXml(const xml::XmlElement& element) {
  if (!element.IsValid()) return {};
  const CHAPAuthenticationDescriptor chap(element.GetChildText("chapLocalName", ""),
                                          element.GetChildText("chapLocalSecret", ""),
                                          element.GetChildText("chapPeerName", ""),
                                          element.GetChildText("chapPeerSecret", ""));
  return SharedPtr<Permission>(
      new Permission(element.GetChildText("Id", ""), element.GetChildText("target", ""), chap));
}

std::string Permission::GetAuthenticationTypeText(int type) {
  switch (type) {
    case kTypeChap:
      return "Chap";
    case kTypeMutualChap:
      return "MutualChap";
    default:
      return "None";
  }
}

std::string Permission::GetProperty(const std::string& name, const std::string& defaultText) const {
  if (EqualsIgnoringCase(name, "TargetName")) return targetName_;
  if (EqualsIgnoringCase(name, "PermissionID")) return id_;
  if (EqualsIgnoringCase(name, "AuthenticationType")) return GetAuthenticationTypeText(type_);
  // "CHAP:LocalName" has its colon at 4: the four characters before it must match the prefix, and
  // "LocalName" goes on to the credentials. A name with no colon, or one that starts with it, gets
  // the default.
  const std::size_t colon = name.find(':');
  if (colon == std::string::npos || colon == 0) return defaultText;
  if (!EqualsIgnoringCase(std::string_view(name).substr(0, colon), kChapPrefix)) return defaultText;
  return chap_.GetProperty(name.substr(colon + 1), defaultText);
}

// Stricter than the type: an 11-character local secret still yields kTypeChap but fails here. A
// peer secret without a peer name is not checked.
bool Permission::IsValid() const {
  if (id_.empty() || chap_.GetLocalName().empty() || !SecretLongEnough(chap_.GetLocalSecret())) return false;
  return chap_.GetPeerName().empty() || SecretLongEnough(chap_.GetPeerSecret());
}

// "****" is masked; "**a*" and the empty text are not.
bool Permission::IsMaskedSecret(const std::string& secret) {
  return !secret.empty() && secret.find_first_not_of('*') == std::string::npos;
}

bool Permission::MatchesLocalName(const std::string& name) const {
  return EqualsIgnoringCase(chap_.GetLocalName(), name);
}

// Identifiers are empty until the server assigns them, so two unsent permissions of the same
// target compare equal, whatever their credentials.
bool Permission::IsEqual(const SharedPtr<Permission>& other) const {
  return other.Get() != nullptr && EqualsIgnoringCase(id_, other->id_) &&
         EqualsIgnoringCase(targetName_, other->targetName_);
}

void Permission::UpdateAuthenticationType() {
  // Starts from none, so that removing a credential also lowers a type set earlier.
  type_ = kTypeNone;
  if (chap_.GetLocalName().empty() || chap_.GetLocalSecret().empty()) return;
  type_ = kTypeChap;
  if (!chap_.GetPeerName().empty() && !chap_.GetPeerSecret().empty()) type_ = kTypeMutualChap;
}

void Permission::Assign(const Permission& other) {
  id_ = other.id_;
  targetName_ = other.targetName_;
  chap_ = other.chap_;
  type_ = other.type_;
}
