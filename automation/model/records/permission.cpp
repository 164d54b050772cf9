#include "automation/model/records/permission.h"

#include "foundation/values/text_compare.h"
#include "foundation/xml/element.h"

namespace lumivanex {

namespace {

// Characters, not bytes: a UTF-8 continuation byte adds none.
std::size_t CharacterCount(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

const char* ChapAuthenticationTypeText(int32_t type) {
  if (type == Chap) return "Chap";
  if (type == MutualChap) return "MutualChap";
  return "None";
}

std::string CHAPAuthenticationDescriptor::GetProperty(const std::string& name,
                                                      const std::string& defaultText) const {
  if (EqualsIgnoringCase(name, "LocalName")) return localName_;
  if (EqualsIgnoringCase(name, "LocalSecret")) return localSecret_;
  if (EqualsIgnoringCase(name, "PeerName")) return peerName_;
  if (EqualsIgnoringCase(name, "PeerSecret")) return peerSecret_;
  return defaultText;
}

bool Permission::IsEmpty() const { return id_.empty() && descriptor_.GetLocalName().empty(); }

bool Permission::IsValid() const {
  if (id_.empty() || descriptor_.GetLocalName().empty()) return false;
  if (CharacterCount(descriptor_.GetLocalSecret()) < kMinimumSecretLength) return false;
  return descriptor_.GetPeerName().empty() ||
         CharacterCount(descriptor_.GetPeerSecret()) >= kMinimumSecretLength;
}

bool Permission::HasLocalName(const std::string& name) const {
  return EqualsIgnoringCase(descriptor_.GetLocalName(), name);
}

bool Permission::IsEqual(const SharedPtr<Permission>& other) const {
  if (other.Get() == nullptr) return false;
  return EqualsIgnoringCase(id_, other->id_) && EqualsIgnoringCase(target_, other->target_);
}

void Permission::UpdateType() {
  if (descriptor_.GetLocalName().empty() || descriptor_.GetLocalSecret().empty()) {
    type_ = None;
  } else if (descriptor_.GetPeerName().empty() || descriptor_.GetPeerSecret().empty()) {
    type_ = Chap;
  } else {
    type_ = MutualChap;
  }
}

SharedPtr<Permission> ParsePermission(const xml::XmlElement& element) {
  if (!element.IsValid()) return {};
  SharedPtr<Permission> permission(new Permission);
  permission->id_ = element.GetChildText("Id", "");
  permission->target_ = element.GetChildText("target", "");
  CHAPAuthenticationDescriptor& descriptor = permission->descriptor_;
  descriptor.localName_ = element.GetChildText("chapLocalName", "");
  descriptor.localSecret_ = element.GetChildText("chapLocalSecret", "");
  descriptor.peerName_ = element.GetChildText("chapPeerName", "");
  descriptor.peerSecret_ = element.GetChildText("chapPeerSecret", "");
  permission->UpdateType();
  return permission;
}

}  // namespace lumivanex
