#pragma once

#include <string>

#include "console/model/chap_authentication_descriptor.h"
#include "console/model/network_interface.h"

// The address and port of a server's control (management) interface with the login and CHAP
// settings that protect it. The CHAP record's local texts are the server's name and secret, its
// peer texts the client's. Owned by the server's connection; no lock. The password and the
// secrets are never logged or shown by this record.
class ServerControlInterface : public LumivaneNetworkInterface {
 public:
  static constexpr int kAuthNone = 0;
  static constexpr int kAuthLogin = 1;
  static constexpr int kAuthChap = 2;
  static constexpr int kAuthMutualChap = 3;

  ServerControlInterface() = default;
  ~ServerControlInterface() override = default;

  int GetAuthMode() const { return authMode_; }
  // Stores the mode and clears what it does not use: 0 the login and password; 1 the four CHAP
  // texts and the flag; 2 the login and password and the client's name and secret; 3 and any
  // other value nothing.
  void SetAuthMode(int mode);
  std::string GetLogin() const { return login_; }
  void SetLogin(std::string login) { login_ = std::move(login); }
  std::string GetPassword() const { return password_; }
  void SetPassword(std::string password) { password_ = std::move(password); }
  CHAPAuthenticationDescriptor& GetCHAPDescriptor() { return chap_; }
  const CHAPAuthenticationDescriptor& GetCHAPDescriptor() const { return chap_; }
  bool GetCHAPFlag() const { return chapFlag_; }
  void SetCHAPFlag(bool flag) { chapFlag_ = flag; }

 private:
  int authMode_ = kAuthLogin;
  std::string login_;
  std::string password_;
  CHAPAuthenticationDescriptor chap_;
  bool chapFlag_ = false;
};
