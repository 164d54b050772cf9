#pragma once

#include "console/dialogs/replication/partner_list_dialog.h"

// The modal dialog of a mirrored device's replication interfaces: each partner's target name
// with its synchronisation and heartbeat channels. Changes nothing on the server. UI thread.
class ReplicationInterfacesDialog : public PartnerListDialog {
 public:
  ReplicationInterfacesDialog(const HostID& server, const IDevice& device, ui::Window* parent = nullptr);
};
