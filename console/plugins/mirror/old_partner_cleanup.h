// After the partner of a mirrored device was switched: the old partner's target and device of
// the mirror are removed with force, and the console's rule that let the nodes log in to that
// target goes too. UI thread, or the thread that reports the switch; it shows nothing.
#pragma once

#include <string>

class ConsoleFrontController;
class HostID;

namespace GenericPluginExtensions::HA {

// Removes, on the old partner `server`, the target named `oldTarget` and the device on it. The
// console's connection is used when it is connected, else a login with `user` and `password`
// (logged off at the end). `removed` is set to true once the device went, and left alone
// otherwise. An empty `oldTarget` sends nothing: a device without a target is never removed
// with force. A step goes on only after its command returned 0 with a reply that is OK, so a
// refused target removal leaves the device. Credentials reach no log line.
void RemoveOldPartner(ConsoleFrontController& controller, const HostID& server, const std::string& user,
                      const std::string& password, const std::string& oldTarget, bool& removed);

}  // namespace GenericPluginExtensions::HA
