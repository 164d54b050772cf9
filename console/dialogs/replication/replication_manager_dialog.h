#pragma once

#include "console/dialogs/replication/partner_list_dialog.h"

// The modal manager of a device's replication partners: each partner's target name, its
// synchronisation status and its priority. Opened by the devices' named commands; it changes
// nothing on the server. UI thread.
class ReplicationManagerDialog : public PartnerListDialog {
 public:
  ReplicationManagerDialog(const HostID& server, const IDevice& device, ui::Window* parent = nullptr);
};
