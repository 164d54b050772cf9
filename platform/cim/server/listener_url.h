#pragma once

// The URL of a CIM-XML listener that indications go to, and the networks the server's settings
// let them go to. A destination is "http://HOST[:PORT][/PATH]" or "https://...": HOST a dotted
// IPv4 address or "localhost" (never a name to look up, whose answer could change between the
// check and the delivery), no user part, no query or fragment, at most kMaxListenerUrlLength
// bytes of printable ASCII. Plain values; pure functions.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/net.h"

namespace cimserver {

inline constexpr std::size_t kMaxListenerUrlLength = 2048;

struct Listener_Url {
  bool https = false;
  std::string host;             // as written
  os::Ipv4Address address = 0;  // network byte order
  uint16_t port = 0;            // 80 or 443 when the URL names none
  std::string path;             // "/" when the URL names none
};

// False with the reason (naming the part at fault) for anything but a destination as above.
bool parse_listener_url(std::string_view text, Listener_Url* url, std::string* error);

// The networks destinations may lie in: the planned configuration's indicationDestinationNetworks,
// a comma-separated list of "A.B.C.D/BITS" (or a bare address for /32); loopback alone by default.
class Listener_Networks {
 public:
  Listener_Networks();
  // False with the entry at fault; the list held before stays.
  bool parse(std::string_view text, std::string* error);
  bool allows(os::Ipv4Address address) const;
  // The list as the configuration writes it.
  std::string text() const;

 private:
  std::vector<std::pair<uint32_t, int>> networks_;  // host-order address, prefix length
};

}  // namespace cimserver
