#include "foundation/network/name_resolution.h"

#include <cctype>
#include <optional>
#include <vector>

#include "platform/os/net.h"

std::string ResolveHostAddress(std::string_view hostName, int* error) {
  if (error != nullptr) *error = 0;
  if (hostName.empty()) return {};
  // An address text reads as the connection reads it, which takes an address followed by a
  // blank and anything after it ("10.0.0.5 x"), where the name service finds nothing: the
  // address a host is known by is the one its login reaches.
  if (const std::optional<os::Ipv4Address> address = os::ParseIpv4(hostName)) {
    return os::FormatIpv4(*address);
  }
  std::string upper(hostName);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::vector<os::Ipv4Address> addresses;
  const os::ErrorCode code = os::ResolveIpv4(upper, &addresses);
  if (code != os::kErrorSuccess || addresses.empty()) {
    if (error != nullptr) *error = static_cast<int>(code);
    return {};
  }
  return os::FormatIpv4(addresses.back());
}

std::string ResolveHostName(std::string_view address) {
  if (address.empty()) return {};
  const auto parsed = os::ParseIpv4(address);
  return parsed ? os::ReverseLookup(*parsed) : std::string();
}

std::string GetLocalAddress() {
  for (os::Ipv4Address address : os::LocalHostAddresses()) {
    std::string text = os::FormatIpv4(address);
    if (text != "0.0.0.0" && text != "127.0.0.1") return text;
  }
  return {};
}

bool IsLocalAddress(std::string_view address) {
  if (address.empty()) return false;
  for (os::Ipv4Address local : os::LocalHostAddresses()) {
    if (os::FormatIpv4(local) == address) return true;
  }
  return false;
}
