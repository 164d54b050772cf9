#pragma once

#include <string>

#include "foundation/memory/shared_ptr.h"
#include "foundation/values/persistence.h"

class CLVResponse;
class HostID;
struct HostLoginData;
class IConsoleExecutionContext;
class ServerAuthentication;

// Which context parameters hold another server's address, port and credentials for an
// operation, a validator or a control: each field is the name of a context parameter, read from
// the "valueFrom" attribute of the "host" element's child of the field's name. All empty in a
// new object; after a Load every name that the element left empty is the field's own name, so a
// loaded host part always describes a host. Only names: the values are read from the context
// each time they are needed, and never logged. A plain value; any thread.
struct OperationRemoteHostParameters : public ISerializable {
  // Authentication types of the named parameter's value; 3 is CHAP as well (the mutual kind
  // of the console's saved logins), taken as 2 everywhere.
  static constexpr int kBasic = 1;
  static constexpr int kChap = 2;
  static constexpr int kMutualChap = 3;

  std::string hostName;
  std::string port;
  std::string authenticationType;
  std::string userName;
  std::string password;
  std::string chapName;
  std::string chapSecret;
  std::string peerName;
  std::string peerSecret;
  std::string mutualCHAP;
  std::string secureChannel;
  std::string domain;

  // Host parts are only read.
  bool Save(const xml::XmlElement&) const override { return true; }
  // Reads the "host" element; false, changing nothing, for an invalid one.
  bool Load(const xml::XmlElement& host) override;
  // No host is described (no host-name and no port parameter): the caller works with the
  // current server.
  bool IsEmpty() const { return hostName.empty() && port.empty(); }
  // The server that the host-name and port parameters' values name.
  HostID GetHost(const IConsoleExecutionContext& parameters) const;
  // The authentication type the parameters hold (0 when empty or not a number).
  int GetAuthenticationType(const IConsoleExecutionContext& parameters) const;
  // The parameters ask for a CHAP login (type 2 or 3).
  bool UsesChap(const IConsoleExecutionContext& parameters) const;
  // The credentials for a temporary channel: CHAP for types 2 and 3 (the peer's name and
  // secret and the secure channel only when the mutual parameter says so), else the user name
  // and password.
  HostLoginData GetLoginData(const IConsoleExecutionContext& parameters) const;
  // A new authentication of the parameters' type; for CHAP mutual when the mutual parameter
  // says so and, only then, on the secure channel when that one says so, with the four CHAP
  // texts. The basic login's user and password, the host and the domain are not part of it.
  SharedPtr<ServerAuthentication> GetAuthentication(const IConsoleExecutionContext& parameters) const;
};

// Opens a numbered channel of `server` and logs in on it with the credentials that `host`
// names in `parameters`: CHAP for types 2 and 3 (mutual, with the peer's name and secret, and then
// the secure channel, as the parameters say), else the plain login with the user name and
// password for type 1 and empty ones for any other type. True when the channel opened with an
// OK greeting and the login succeeded; `response` holds the failing step's reply, `channel` the
// channel number even when the login failed (the caller logs it off). The one login to a
// described host of operations, validators and controls; the caller's thread.
bool ConnectToRemoteHost(const HostID& server, const IConsoleExecutionContext& parameters,
                         const OperationRemoteHostParameters& host, CLVResponse& response,
                         unsigned& channel);

// The login half of ConnectToRemoteHost, on a channel the caller opened: for a caller that
// tells a host it could not reach from one that refused the login.
bool LogInToRemoteHost(const HostID& server, const IConsoleExecutionContext& parameters,
                       const OperationRemoteHostParameters& host, CLVResponse& response,
                       unsigned channel);
