#pragma once

#include "foundation/memory/shared_ptr.h"

class BackupServer;
class VirtualHostInfo;
struct WizardAddDeviceSettings;

// The settings a backup product's wizard starts with: its wizard name, the larger page template
// (BackupConsole::kWizardPageTemplate), the server's catalogue product, no device-group page,
// and for a chosen machine its full name as "machineName".
SharedPtr<WizardAddDeviceSettings> BackupWizardSettings(const BackupServer& server, const char* wizardName,
                                                        const SharedPtr<VirtualHostInfo>& machine);
