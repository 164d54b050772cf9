// The secret of a mirrored device's pair of nodes, as the administrator's tools make it for the
// mirror's creation and for the pairing of two nodes: 32 bytes of the crypto random source as 64
// lower-case hexadecimal digits, the same text sent to both nodes of the pair ("LinkSecret").
// The caller keeps it out of every log and display and wipes it when done. Any thread.
#pragma once

#include <string>

// A new pair secret; empty when the system has no random bytes.
std::string NewLinkSecret();
