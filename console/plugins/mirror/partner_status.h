// What a mirrored device's status parameters say about its partners, for the plug-in
// descriptions' state and value functions and for its removal. Free functions over the device's
// named parameters; stateless, any thread (the value function reads the console's language
// table, which the UI thread owns).
#pragma once

#include <string>

class IParameters;

namespace GenericPluginExtensions::HA {

// The device type text of a mirrored device, compared without regard to case.
inline constexpr char kMirroredDeviceType[] = "Du Plane";

// "ha_partner_nodes_count" with its base taken from the text (decimal, "0x" hexadecimal, leading
// "0" octal); 0 when empty or not a number. Never more than the device's parameter count, since
// every partner takes parameters of its own and a hostile count must not make a reader loop.
unsigned PartnerCount(const IParameters& device);

// "IsAsyncPartnerNotSynchronized": an asynchronous partner (type exactly "2") that is not
// synchronised (status 3). Any other name is false.
bool EvaluateStateFunction(const IParameters& device, const std::string& function);

// "AsyncReplica_IsSyncValidConnectionExist": the console's "Yes" when the device has no partners
// or one partner's "is_exist_sync_valid_connection" is exactly "1", else its "No". Any other name
// gives the empty text.
std::string GetFunctionValue(const IParameters& device, const std::string& function);

// A mirrored device may always be removed.
inline bool CanRemoveDevice() { return true; }

}  // namespace GenericPluginExtensions::HA
