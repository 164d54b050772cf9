#include "console/dialogs/replication/replication_interfaces_dialog.h"

#include "console/dialogs/replication/replication_dialog_templates.h"

ReplicationInterfacesDialog::ReplicationInterfacesDialog(const HostID& server, const IDevice& device,
                                                         ui::Window* parent)
    : PartnerListDialog(kReplicationInterfacesTemplate, "IDS_HA_INTERFACES_WINDOW_CAPTION",
                        {{"IDS_HA_DEVICE_PARTNER_TARGET_NAME", "target_name"},
                         {"IDS_HA_DEVICE_PARTNER_SYNCH_CHANEL", "sync_channels"},
                         {"IDS_HA_DEVICE_PARTNER_HEARTBEAT_CHANEL", "heartbeat_channels"}},
                        server, device, parent) {}
