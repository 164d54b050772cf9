/*
 * Reads a partner host's text map through one tolerant lookup, tells which keys hold secrets, and
 * turns the set into the login the console connects with.
 */
#include "console/wizards/controls/partners/host_parameters.h"

#include "foundation/text/number_text.h"

namespace host_parameters {

std::string ValueOf(const HostParameters& parameters, const std::string& key) {
  const auto found = parameters.find(key);
  return found != parameters.end() ? found->second : std::string();
}

bool IsSecretKey(const std::string& key) {
  // A key added for another secret has to be named here too, or callers will treat its value as
  // plain text.
  return key == kChapSecret || key == kPeerSecret || key == kPassword;
}

HostLoginData LoginOf(const HostParameters& parameters) {
  HostLoginData login;
  const std::string type = ValueOf(parameters, kAuthenticationType);
  if (type == kChap) {
    login.useChap = true;
    login.name = ValueOf(parameters, kChapName);
    login.secret = ValueOf(parameters, kChapSecret);
    // Peer texts present in the set are ignored unless this flag reads as true, so a one-way CHAP
    // login carries no peer data.
    if (ParseBool(ValueOf(parameters, kMutualChap), false)) {
      login.peerName = ValueOf(parameters, kPeerName);
      login.peerSecret = ValueOf(parameters, kPeerSecret);
      login.secureChannel = ParseBool(ValueOf(parameters, kSecureChannel), false);
    }
  } else if (type == kBasic) {
    login.name = ValueOf(parameters, kUserName);
    login.secret = ValueOf(parameters, kPassword);
  }
  return login;
}

}  // namespace host_parameters
