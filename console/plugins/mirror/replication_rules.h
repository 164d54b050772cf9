// The access rules that let the nodes of a mirrored device log in to each other's targets, written
// when a wizard adds a replica, converts a device into a mirrored one or switches a partner: on
// every node one rule "<its target alias> partner connection" that allows the other nodes'
// target names on that node's target. UI thread (its two slow steps run behind the wait
// dialog).
#pragma once

#include <string>

#include "console/wizards/pages/wizard_step_result.h"

class IWizardExecutionContext;

namespace GenericPluginExtensions::HA {

// Reads the wizard's parameters (the local server, device, target and alias, the new partner's
// host, target and login, the nodes the device had by the addresses the wizard knows them
// by), resolves the new partner's host, collects the partners the local server reports with a
// valid synchronisation connection (the wait can be cancelled and ends
// at a lost server), then replaces the rule of that name on the local server (when the
// console holds it) and on every partner, logged in on a channel of its own: with the
// wizard's login for the new partner, with one-time credentials from the local server for the
// others. A new rule replaces the rules of its name once the server took it (a refused one
// leaves them as they were), so a second run leaves one rule. Success with step
// 0, or -3 for a partner switch that converts no device; the first failure ends it with a
// failed result (step 0, no texts) and its reason in the console log, which never carries a
// credential. Rules written before a failure stay.
WizardStepResult ConfigureReplicationRules(IWizardExecutionContext& context);

// `host` becomes the name that a reverse lookup gives for the dotted IPv4 address `address`;
// left as it is when `address` is none or has no name.
void ResolvePartnerHost(const std::string& address, std::string& host);

}  // namespace GenericPluginExtensions::HA
