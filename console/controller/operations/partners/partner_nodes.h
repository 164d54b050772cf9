#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/values/host_id/host_id.h"

// One partner node of a mirrored device as its server's "GetDeviceInfoInXML" reply names it.
struct PartnerNode {
  std::string hostName;    // "host_name": the partner server's name or address
  std::string targetName;  // "target_name": the partner's target of this mirror
  bool syncValid = false;  // "is_exist_sync_valid_connection" is "yes", ignoring case
};

// The partner nodes of a device-information reply as ReadDeviceInfoDocument reads it, in
// document order; none when the reply is no mirrored device's whole "device_info" (unreadable,
// without "device_info", or lacking one of its required elements). Any input is safe.
std::optional<std::vector<PartnerNode>> ReadPartnerNodes(const std::string& replyXml);

// The partner server of `hostName`: always on the standard control port 3261, whatever port the
// device's own server uses.
HostID PartnerServer(const std::string& hostName);
