// A CHAP permission of a storage server, global or of one target.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/memory/shared_ptr.h"

namespace xml {
class XmlElement;
}

namespace lumivanex {

enum ChapAuthenticationType : int32_t { None = 0, Chap = 1, MutualChap = 2 };

// "Chap" for 1, "MutualChap" for 2, "None" for every other value.
const char* ChapAuthenticationTypeText(int32_t type);

class IPropertyAccessor {
 public:
  virtual std::string GetProperty(const std::string& name, const std::string& defaultText) const = 0;

 protected:
  ~IPropertyAccessor() = default;
};

class ICHAPParameters {
 public:
  virtual std::string GetLocalName() const = 0;
  virtual std::string GetLocalSecret() const = 0;
  virtual std::string GetPeerName() const = 0;
  virtual std::string GetPeerSecret() const = 0;

 protected:
  ~ICHAPParameters() = default;
};

// The credentials of one permission. The secrets stay in memory: nothing writes them to a log,
// an error text or a dump.
class CHAPAuthenticationDescriptor : public IPropertyAccessor, public ICHAPParameters {
 public:
  // "LocalName", "LocalSecret", "PeerName", "PeerSecret" compared ignoring case; else
  // `defaultText`.
  std::string GetProperty(const std::string& name, const std::string& defaultText) const override;
  std::string GetLocalName() const override { return localName_; }
  std::string GetLocalSecret() const override { return localSecret_; }
  std::string GetPeerName() const override { return peerName_; }
  std::string GetPeerSecret() const override { return peerSecret_; }

 private:
  friend SharedPtr<class Permission> ParsePermission(const xml::XmlElement&);
  std::string localName_;
  std::string localSecret_;
  std::string peerName_;
  std::string peerSecret_;
};

class ILVPermission {
 public:
  virtual std::string GetId() const = 0;
  virtual std::string GetTarget() const = 0;
  virtual ChapAuthenticationType GetType() const = 0;
  virtual const ICHAPParameters& GetCHAPParameters() const = 0;
  virtual bool IsEmpty() const = 0;
  virtual ~ILVPermission() = default;
  virtual bool IsValid() const = 0;
  virtual bool HasLocalName(const std::string& name) const = 0;
  virtual bool IsEqual(const SharedPtr<class Permission>& other) const = 0;
};

// One "Permission" element of the server's permission list. Unchanged after parsing; shared by
// the server's list, target records and permission objects.
class Permission : public ILVPermission {
 public:
  // A secret needs at least this many characters.
  static constexpr std::size_t kMinimumSecretLength = 12;

  std::string GetId() const override { return id_; }
  std::string GetTarget() const override { return target_; }
  ChapAuthenticationType GetType() const override { return type_; }
  const ICHAPParameters& GetCHAPParameters() const override { return descriptor_; }
  // No id and no local name.
  bool IsEmpty() const override;
  // An id, a local name, a local secret of at least 12 characters and, with a peer name, a peer
  // secret of at least 12 characters.
  bool IsValid() const override;
  bool HasLocalName(const std::string& name) const override;
  // Same id and target, ignoring case; false for an empty pointer.
  bool IsEqual(const SharedPtr<Permission>& other) const override;

  bool IsGlobal() const { return target_.empty(); }
  // None without a local name or secret, else Chap without a peer name or secret, else
  // MutualChap.
  void UpdateType();
  const CHAPAuthenticationDescriptor& GetDescriptor() const { return descriptor_; }

 private:
  friend SharedPtr<Permission> ParsePermission(const xml::XmlElement&);
  std::string id_;
  std::string target_;
  CHAPAuthenticationDescriptor descriptor_;
  ChapAuthenticationType type_ = None;
};

// The record of a "Permission" element's children "Id", "target", "chapLocalName",
// "chapLocalSecret", "chapPeerName" and "chapPeerSecret"; empty when the element holds no node.
// Validity is the caller's question (IsValid).
SharedPtr<Permission> ParsePermission(const xml::XmlElement& element);

}  // namespace lumivanex
