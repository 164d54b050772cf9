#pragma once

#include <string>

#include "console/model/chap_authentication_descriptor.h"
#include "console/model/saved_secret.h"
#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

namespace xml {
class XmlElement;
}

// How the console logs in to one storage server's control port: anonymously (type 0), with a
// user name and password (1, the connection keeps those as its saved login), with CHAP (2) or
// mutual CHAP (3), and whether the encrypted channel is used. Every saved connection owns one and
// keeps it in the configuration file as the element "HostAuthentication"; the two CHAP secrets
// are written sealed (SavedSecret) and never logged.
//
// Shared through SharedPtr by the connection and the dialogs that edit it; no lock.
class ServerAuthentication : public ISerializable {
 public:
  static constexpr int kAnonymous = 0;
  static constexpr int kBasic = 1;
  static constexpr int kChap = 2;
  static constexpr int kMutualChap = 3;
  static constexpr const char* kElementName = "HostAuthentication";

  // Basic login, both flags false, empty CHAP texts.
  ServerAuthentication() = default;
  // Type, secure-channel flag and CHAP credentials of `other` (none for an empty reference);
  // the default-login flag is false.
  explicit ServerAuthentication(const SharedPtr<ServerAuthentication>& other);
  ~ServerAuthentication() override = default;

  // Sets the type and both flags; the four CHAP texts are emptied and then taken only for the
  // CHAP types.
  void Set(int type, bool useSecureChannel, bool useDefaultLogin, std::string localName,
           std::string localSecret, std::string peerName, std::string peerSecret);
  // Takes `other`'s type and secure-channel flag, and its CHAP texts for the CHAP types (else
  // they are emptied); the default-login flag stays.
  void Assign(const ServerAuthentication& other);

  int GetType() const { return type_; }
  bool UsesSecureChannel() const { return secureChannel_; }
  bool IsSecure() const { return secureChannel_; }
  // The console's default login is asked for the connection made from this record; never saved.
  bool UsesDefaultLogin() const { return defaultLogin_; }
  bool UsesDefaultCredentials() const { return defaultLogin_; }
  bool IsCHAP() const { return type_ == kChap || type_ == kMutualChap; }
  bool IsChap() const { return IsCHAP(); }
  CHAPAuthenticationDescriptor& GetCHAPDescriptor() { return chap_; }
  const CHAPAuthenticationDescriptor& GetCHAPDescriptor() const { return chap_; }

  static std::string GetXmlElementName() { return kElementName; }
  static std::string GetElementName() { return kElementName; }

  // Appends "HostAuthentication" to `parent` (nothing for an empty parent) with "LocalName",
  // "LocalSecret" (sealed, attribute protected="1"), "PeerName", "PeerSecret" (the same),
  // "UseSecureChannel", "AnonymousConnection" and "BasicConnection", each as CDATA.
  bool Save(const xml::XmlElement& parent) const override;
  // Reads a "HostAuthentication" element: anonymous, else basic, else CHAP when the local name
  // and secret are set (then the secure-channel flag and, with both peer texts, mutual CHAP).
  // A secret marked protected is read in the "0b" form, an unmarked one in clear, a sealed one
  // with the key file; an unreadable one reads as empty and is written back as it was read.
  bool Load(const xml::XmlElement& element) override;

 private:
  void ClearChap();

  int type_ = kBasic;
  bool secureChannel_ = false;
  bool defaultLogin_ = false;
  CHAPAuthenticationDescriptor chap_;
  // The secrets as the file held them, written back while the descriptor's equal them.
  SavedSecret localSecret_;
  SavedSecret peerSecret_;
};
