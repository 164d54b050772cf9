#pragma once

#include <string>

#include "console/model/chap_authentication_descriptor.h"
#include "console/model/ipermission.h"
#include "foundation/memory/shared_ptr.h"

namespace xml {
class XmlElement;
}

// A CHAP permission of a server: the server's identifier (empty until it was sent), the target
// it belongs to (empty for a permission of the whole server), the credentials and the CHAP type
// derived from them. Held in memory only, shared between the connection's lists, the list views
// and the dialogs; one thread at a time. Its secrets are never logged.
class Permission : public IPropertyAccessor, public IPermission {
 public:
  static constexpr int kTypeNone = 0;
  static constexpr int kTypeChap = 1;
  static constexpr int kTypeMutualChap = 2;

  Permission() = default;
  // The type follows from the credentials.
  Permission(std::string id, std::string targetName, const CHAPAuthenticationDescriptor& chap);

  // A permission from one record of a "GetListPermissions" reply: the texts of its children
  // "Id", "target", "chapLocalName", "chapLocalSecret", "chapPeerName" and "chapPeerSecret"
  // (a missing child reads as empty), its type derived. Empty for an element without a node.
  static SharedPtr<Permission> FromXml(const xml::XmlElement& element);
  // The name of the reply's record elements.
  static const char* GetXmlElementName() { return "Permission"; }
  // "Chap", "MutualChap", or "None" for any other value.
  static std::string GetAuthenticationTypeText(int type);
  // Whether `secret` is what the server lists in place of a stored secret: one "*" per
  // character and nothing else. Such a text is no secret and must never be sent back as one.
  static bool IsMaskedSecret(const std::string& secret);

  // "TargetName", "PermissionID", "AuthenticationType", or "CHAP:" and a credential's name
  // ("CHAP:LocalName" ...), all ignoring case; `defaultText` for any other name.
  std::string GetProperty(const std::string& name, const std::string& defaultText) const override;
  ~Permission() override = default;
  // Sent to the server and usable: an identifier, a CHAP name and a secret of at least 12
  // characters, and with a mutual name a mutual secret of at least 12 characters.
  virtual bool IsValid() const;
  // The CHAP name equals `name`, ignoring case.
  virtual bool MatchesLocalName(const std::string& name) const;
  // Both identifiers and both target names are equal, ignoring case; false for none.
  virtual bool IsEqual(const SharedPtr<Permission>& other) const;

  std::string GetPermissionID() const override { return id_; }
  std::string GetTargetName() const override { return targetName_; }
  int GetAuthenticationType() const override { return type_; }
  const ICHAPParameters& GetCHAPParameters() const override { return chap_; }
  bool IsEmpty() const override { return id_.empty() && chap_.GetLocalName().empty(); }

  // The credentials, which the permission dialog changes in place.
  CHAPAuthenticationDescriptor& GetData() { return chap_; }
  const CHAPAuthenticationDescriptor& GetData() const { return chap_; }
  bool IsServerWide() const { return targetName_.empty(); }
  // None; CHAP with a name and a secret; mutual CHAP when the mutual name and secret are also
  // both given. A mutual name without its secret therefore leaves CHAP.
  void UpdateAuthenticationType();
  // Takes the identifier, target name, credentials and type of `other`.
  void Assign(const Permission& other);

 private:
  std::string id_;
  std::string targetName_;
  CHAPAuthenticationDescriptor chap_;
  int type_ = kTypeNone;
};
