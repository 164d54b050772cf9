#pragma once

#include <string>

// An object whose named properties can be read as texts.
class IPropertyAccessor {
 public:
  virtual ~IPropertyAccessor() = default;
  // The property of that name, or `defaultText` for a name it does not have.
  virtual std::string GetProperty(const std::string& name, const std::string& defaultText) const = 0;
};

// The four texts of a CHAP setting: name, secret, mutual name and mutual secret.
class ICHAPParameters {
 public:
  virtual ~ICHAPParameters() = default;
  virtual std::string GetLocalName() const = 0;
  virtual std::string GetLocalSecret() const = 0;
  virtual std::string GetPeerName() const = 0;
  virtual std::string GetPeerSecret() const = 0;
};

// One set of CHAP credentials: the local name and secret, and the peer's (mutual) name and
// secret (the control interface calls them server and client). The secrets are never logged
// or shown by this record. A plain value; one thread at a time.
class CHAPAuthenticationDescriptor : public IPropertyAccessor, public ICHAPParameters {
 public:
  CHAPAuthenticationDescriptor() = default;
  CHAPAuthenticationDescriptor(std::string localName, std::string localSecret, std::string peerName,
                               std::string peerSecret)
      : localName_(std::move(localName)), localSecret_(std::move(localSecret)),
        peerName_(std::move(peerName)), peerSecret_(std::move(peerSecret)) {}

  // "LocalName", "LocalSecret", "PeerName" or "PeerSecret", the name compared ignoring case.
  std::string GetProperty(const std::string& name, const std::string& defaultText) const override;
  std::string GetLocalName() const override { return localName_; }
  std::string GetLocalSecret() const override { return localSecret_; }
  std::string GetPeerName() const override { return peerName_; }
  std::string GetPeerSecret() const override { return peerSecret_; }

  void SetLocalName(std::string text) { localName_ = std::move(text); }
  void SetLocalSecret(std::string text) { localSecret_ = std::move(text); }
  void SetPeerName(std::string text) { peerName_ = std::move(text); }
  void SetPeerSecret(std::string text) { peerSecret_ = std::move(text); }
  // Empties all four texts.
  void Clear();

 private:
  std::string localName_;
  std::string localSecret_;
  std::string peerName_;
  std::string peerSecret_;
};
