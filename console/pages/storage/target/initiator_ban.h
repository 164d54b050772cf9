#pragma once

#include <string>

#include "foundation/values/host_id/host_id.h"

class ConsoleFrontController;
class Target;

// What "Disconnect and ban Initiator" does on a target's page: the deny rule "Ban initiator"
// (source the initiator's name, destination the target's name) sent first, then the
// initiator's sessions on the target cut ("disconnectInitiator"), then the server's access
// rules and the target's sessions read again. The rule's refusal is shown by the controller
// and the disconnect still goes; a lost connection is reported (nothing read again). An
// initiator that a device of the target names as its mirror partner is never banned: its
// session carries the mirror. True when the disconnect was sent and the model read again. UI
// thread.
bool BanInitiatorOnTarget(ConsoleFrontController& controller, const HostID& server, const Target& target,
                          const std::string& initiator);

// The name of the deny rule a ban adds.
inline constexpr const char* kBanRuleName = "Ban initiator";
