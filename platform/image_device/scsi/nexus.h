// An I_T nexus: an initiator port (its name with its ISID) and the target it came through, the
// unit that reservations, unit attentions and reports of failed writebacks are kept for.
#pragma once

#include <compare>
#include <string>

#include "platform/storage_service/plugin_api/session_info.h"

namespace image_device {

struct Nexus {
  std::string initiator_port;  // "name,i,0xISID"
  std::string target;
  auto operator<=>(const Nexus&) const = default;
};

// The I_T nexus of a session: its initiator port and target.
Nexus NexusOf(const ssc::SessionInfo& session);

}  // namespace image_device
