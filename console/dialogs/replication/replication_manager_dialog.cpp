#include "console/dialogs/replication/replication_manager_dialog.h"

#include "console/dialogs/replication/replication_dialog_templates.h"

ReplicationManagerDialog::ReplicationManagerDialog(const HostID& server, const IDevice& device, ui::Window* parent)
    : PartnerListDialog(kReplicationManagerTemplate, "IDS_HA_MANAGER_WINDOW_CAPTION",
                        {{"IDS_HA_DEVICE_PARTNER_TARGET_NAME", "target_name"},
                         {"IDS_HA_DEVICE_PARTNER_SYNCH_STATUS", "sync_status"},
                         {"IDS_HA_DEVICE_PARTNER_PRIORITY", "priority"}},
                        server, device, parent) {}
