#pragma once

// The masking of a mirrored device the provider made, on its partner nodes. The provider is
// connected to the first node only; a mirrored device there has a target on every node, and
// each of them would let every initiator in unless masked as well. The partners are reached
// with the logins the device's pool description gives for them (the ones its creation used),
// each through a connection of its own. The creation masked every node's target (the automation
// library adds the masking rule on each node before the node's device), behind the rule that
// admits the mirror's own partner links, so they keep working.

#include <functional>
#include <string>
#include <vector>

#include "automation/core/LumivaneX.h"
#include "cim_provider/core/ha_device_records.h"

namespace cimple {

class Resource;

// What is done on one partner node's target of the device: throws com::CallError.
using PartnerTargetChange = std::function<void(ILumivaneServer* partner, const std::string& targetName)>;

// Runs `change` on the target of every partner of `partners` (the records GetHADevicePartners
// gives), each on the node of the pool description `poolName` that holds it: 0 when every
// partner target was changed; 1, with a line naming the node and its reason, when a node
// cannot be reached or refuses, or no node of the description holds a partner's target (the
// targets changed before stay changed). `what` names the change in those lines.
int ChangePartnerTargets(const std::string& poolName, const std::vector<LUMIVANE_HAPartner>& partners,
                         const char* what, const PartnerTargetChange& change);

// The changes: the allow rule of each initiator, ahead of the masking rule (one of that name
// there already counts as added); the withdrawal of the provider's allow rules for the
// initiators (for every initiator without any).
PartnerTargetChange AdmitInitiators(const std::vector<std::string>& initiators, const std::string& alias);
PartnerTargetChange WithdrawInitiators(const std::vector<std::string>& initiators);

}  // namespace cimple
