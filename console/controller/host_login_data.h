#pragma once

#include <string>

// The credentials a caller gives for a temporary channel to a server: a plain login with name
// and password, or a CHAP login with the local name and secret (and the peer's for mutual
// CHAP). A plain value.
struct HostLoginData {
  bool useChap = false;
  std::string name;    // the login name, or the local CHAP name
  std::string secret;  // the password, or the local CHAP secret
  bool secureChannel = false;
  bool flag = false;   // carried for the callers; the server queries do not read it
  std::string peerName;
  std::string peerSecret;
};
