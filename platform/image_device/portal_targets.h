// The module request "GetTargets" of the image device module: the targets an iSCSI portal
// offers, found by a SendTargets discovery from this node.
//
// The request carries "TargetAdress" (an IPv4 address or host name) and "port" (1 to 65535).
// The answer is ("Query", "Completed") followed by one ("TargetName", name) per target in the
// order the portal listed them, or ("Query", "Failed: <reason>") when the request is incomplete
// or the portal cannot be reached, refuses the discovery login, gives no answer in time or an
// answer that cannot be read whole.
#pragma once

#include <cstdint>

#include "platform/storage_service/plugin_api/pair_codec.h"

namespace image_device {

// Time limits of one discovery, in milliseconds: the connection with its login, and the
// SendTargets exchange.
inline constexpr uint32_t kPortalLoginLimitMs = 10000;
inline constexpr uint32_t kPortalDiscoveryLimitMs = 10000;

ssc::Pairs PortalTargets(const ssc::NameValuePair* pairs, uint32_t count);

}  // namespace image_device
