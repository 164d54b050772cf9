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

// The partner nodes of a device-information reply ("response", "device_info", "partner_nodes",
// its "node" children in document order); none when the text does not parse or one of the three
// is missing. Any input is safe.
std::optional<std::vector<PartnerNode>> ReadPartnerNodes(const std::string& replyXml);

// The partner server of `hostName`: always on the standard control port 3261, whatever port the
// device's own server uses.
HostID PartnerServer(const std::string& hostName);
