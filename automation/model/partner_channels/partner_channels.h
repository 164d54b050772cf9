// The channels of one partner of a mirrored-device node, as the server expects them in the
// node's partner description. A node's lists are ";"-separated entries of a four-character
// prefix whose third character is the partner's node number (1 to 3), followed by that partner's
// "address:port" channels separated by ","; empty entries and items are skipped, and an entry
// too short to name a partner names none. Stateless; any thread.
#pragma once

#include <string>

namespace lumivanex {

// Every synchronisation channel as "address:sync:port:n", then every heartbeat channel as
// "address:heartbeat:port:n", joined by ",", n counting from 1 across both kinds; "-1" when
// either list has no entry for `partner`. An item without ":" is a port without an address.
std::string BuildPartnerChannels(const std::string& syncList, const std::string& heartbeatList, int partner);

}  // namespace lumivanex
