#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "foundation/values/host_id/host_id.h"

// How the identity of an ESX host is made from the host text that its agent reports: a text of
// exactly four dot-separated parts is the host's address and gets the name it resolves to back;
// any other text is the host's name and gets the address it resolves to; the port is always 9090.
// A text that does not resolve leaves that half empty.
//
// Resolving may take as long as the resolver does, so callers resolve before they take a model
// lock. The resolver is process-wide and replaceable (tests install their own); any thread.
struct EsxHostResolver {
  // The host name of an address text; empty when there is none.
  std::function<std::string(std::string_view address)> hostNameOf;
  // The address text of a host name; empty when there is none.
  std::function<std::string(std::string_view hostName)> addressOf;
};

// The port of every ESX host's identity.
inline constexpr std::string_view kEsxHostPort = "9090";

// The system's resolver (foundation/network/name_resolution.h).
EsxHostResolver SystemEsxHostResolver();
// Installs `resolver` (a missing function falls back to the system's) and returns the one it
// replaces.
EsxHostResolver SetEsxHostResolver(EsxHostResolver resolver);

// The identity of the ESX host that `hostText` names, by the installed resolver.
HostID ResolveEsxHostID(const std::string& hostText);
