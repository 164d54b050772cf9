#pragma once

#include <cstdint>
#include <string>

class Target;

// The icon of an initiator's session row, from the initiator's own name (its kind shows in the
// name): 277 for one whose name holds ".microsoft" or "com.vmware:esx", 278 for ".dravolin",
// else 279 for a mirror partner and 277 for any other. A text counts only after the name's
// first character (a name that begins with it does not hold it).
uint32_t InitiatorIconId(const std::string& name, bool partner);

// Whether a device of `target` names `name` (ignoring case) as one of its mirror partners
// ("ha_partner_node1_target_name", "ha_partner_node2_target_name").
bool IsMirrorPartnerOf(const Target& target, const std::string& name);
