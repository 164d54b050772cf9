#pragma once

#include <string>
#include <vector>

#include "foundation/memory/shared_ptr.h"

class Device;
class HostID;
struct OperationRemoteHostParameters;
struct WizardAddDeviceSettings;
class WizardExecutionContext;
class WizardPageControl;

// What the wizard lists of a server's free devices share: the server's devices, and the
// creation of a new one with the console's add-device wizard. User-interface thread.

// The devices of `server` as the console's connection holds them (none while it is not
// connected), or, with `remoteHost`, those of the server it names, listed over a login of its
// own on an extra channel (none when that fails).
std::vector<SharedPtr<Device>> ListServerDevices(const OperationRemoteHostParameters* remoteHost,
                                                 WizardExecutionContext& context, const HostID& server);

// Runs the add-device wizard with `settings` for the list's server: the wizard's own, or the
// one `remoteHost` names. When the console holds no live connection to that server, a temporary
// one is added for the wizard's time (never saved) and logged in through the wait dialog with
// the named login; a login that fails (the server unreachable, the login data refused, an
// authentication type other than 0 to 3) shows "Connection failed" and runs no wizard. The
// temporary connection is logged off and removed in every case. True, with the device's
// name, when the wizard made a device without target.
bool CreateDeviceFromList(WizardPageControl& list, const OperationRemoteHostParameters* remoteHost,
                          const SharedPtr<WizardAddDeviceSettings>& settings, std::string& name);
