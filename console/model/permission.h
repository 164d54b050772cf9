#pragma once

#include <string>

#include "console/model/chap_authentication_descriptor.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/text_compare.h"

namespace xml {
class XmlElement;
}

// What the model reads of a CHAP permission of a server: the interface that a target hands
// out, and the record the target's list holds. Its name is the CHAP name; its target the
// target it applies to, empty for a permission of the whole server.
class IPermission {
 public:
  virtual ~IPermission() = default;
  virtual std::string GetName() const = 0;
  virtual std::string GetTargetName() const = 0;
  // The server's identifier of the permission ("Id").
  virtual std::string GetId() const = 0;
  // 0 none, 1 CHAP, 2 mutual CHAP.
  virtual int GetType() const = 0;
  virtual const ICHAPParameters& GetChapParameters() const = 0;
};

// A CHAP permission: identifier, target text, credentials and CHAP type. A new permission is
// empty with type 0. A plain value; one thread at a time. Its secrets are never logged.
class Permission : public IPermission {
 public:
  static constexpr int kTypeNone = 0;
  static constexpr int kTypeChap = 1;
  static constexpr int kTypeMutualChap = 2;

  Permission() = default;
  Permission(std::string name, std::string targetName) : targetName_(std::move(targetName)) {
    chap_.SetLocalName(std::move(name));
  }
  std::string GetName() const override { return chap_.GetLocalName(); }
  std::string GetTargetName() const override { return targetName_; }
  std::string GetId() const override { return id_; }
  int GetType() const override { return type_; }
  const ICHAPParameters& GetChapParameters() const override { return chap_; }
  const CHAPAuthenticationDescriptor& GetDescriptor() const { return chap_; }
  bool IsValid() const { return !GetName().empty(); }
  // The permission applies to the whole server, not to one target.
  bool AppliesToServer() const { return targetName_.empty(); }
  // The name equals `name` ignoring case.
  bool IsNamed(const std::string& name) const { return EqualsIgnoringCase(GetName(), name); }
  // Both identifiers and both target texts are equal, ignoring case.
  bool IsSame(const Permission& other) const {
    return EqualsIgnoringCase(id_, other.id_) && EqualsIgnoringCase(targetName_, other.targetName_);
  }
  // Sets identifier, target text, credentials (copied) and type at once.
  void SetData(std::string id, std::string targetName, const CHAPAuthenticationDescriptor& chap, int type) {
    id_ = std::move(id);
    targetName_ = std::move(targetName);
    chap_ = chap;
    type_ = type;
  }

 private:
  std::string id_;
  std::string targetName_;
  CHAPAuthenticationDescriptor chap_;
  int type_ = kTypeNone;
};

// Builds a permission from one "Permission" element of a "GetListPermissions" reply: its
// identifier ("Id"), CHAP name ("chapName"), target ("TargetName", empty for the whole server)
// and, where the server gives them, its secret and mutual name and secret ("chapLocalSecret",
// "chapPeerName", "chapPeerSecret"); the type is mutual CHAP with a mutual name, else CHAP
// with a name, else none. Empty for an invalid element; any input is safe.
SharedPtr<Permission> CreatePermissionFromXml(const xml::XmlElement& element);
