#pragma once

#include <map>
#include <string>

#include "console/controller/host_login_data.h"
#include "foundation/memory/shared_ptr.h"

// The parameter set of one partner host as the host dialog writes it and the partner hosts
// list hands it to the wizard: names and addresses, the port, and how the console logs in.
// Booleans are "true" or "false"; what the chosen login does not use is empty. The set is shared
// between the list and the dialog that edits it. Plain values; user-interface thread.
using HostParameters = std::map<std::string, std::string>;
using SharedHostParameters = SharedPtr<HostParameters>;

namespace host_parameters {

inline constexpr char kHostName[] = "hostName";
inline constexpr char kPort[] = "port";
inline constexpr char kAuthenticationType[] = "authenticationType";
inline constexpr char kChapName[] = "chapName";
inline constexpr char kChapSecret[] = "chapSecret";
inline constexpr char kMutualChap[] = "mutualCHAP";
inline constexpr char kPeerName[] = "peerName";
inline constexpr char kPeerSecret[] = "peerSecret";
inline constexpr char kSecureChannel[] = "secureChannel";
inline constexpr char kUserName[] = "userName";
inline constexpr char kPassword[] = "password";
inline constexpr char kHostIP[] = "hostIP";
inline constexpr char kDefaultCredentials[] = "defaultCredentials";

// Authentication types.
inline constexpr char kAnonymous[] = "0";
inline constexpr char kBasic[] = "1";
inline constexpr char kChap[] = "2";

// The port a host has when none is given.
inline constexpr char kDefaultPort[] = "3261";

// The value of `key`; empty when the set lacks it.
std::string ValueOf(const HostParameters& parameters, const std::string& key);
// The keys whose values are secrets: they never reach a log line or a parameter dump.
bool IsSecretKey(const std::string& key);
// The login the set describes: CHAP for type "2" (with the peer's name and secret and the secure
// channel only for mutual CHAP), the user name and password for type "1", else an anonymous
// login with empty texts.
HostLoginData LoginOf(const HostParameters& parameters);

}  // namespace host_parameters
