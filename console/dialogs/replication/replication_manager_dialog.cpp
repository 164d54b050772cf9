#include "console/dialogs/replication/replication_manager_dialog.h"

#include "console/dialogs/replication/replication_dialog_templates.h"
#include "console/services/localization/localization_manager.h"

namespace {

// The partner's synchronisation status as its text; a status the console has no text for as
// the device gives it.
std::string SyncStatusText(const std::string& status) {
  const char* key = status == "1"   ? "IDS_HA_DEVICE_PARTNER_SYNCH_STATUS_SYNCHRONIZED"
                    : status == "2" ? "IDS_HA_DEVICE_PARTNER_SYNCH_STATUS_SYNCHRONIZING"
                    : status == "3" ? "IDS_HA_DEVICE_PARTNER_SYNCH_STATUS_NOT_SYNCHRONIZED"
                                    : nullptr;
  return key != nullptr ? GetLocalizationManager().GetText(key) : status;
}

}  // namespace

ReplicationManagerDialog::ReplicationManagerDialog(const HostID& server, const IDevice& device, ui::Window* parent)
    : PartnerListDialog(kReplicationManagerTemplate, "IDS_HA_MANAGER_WINDOW_CAPTION",
                        {{"IDS_HA_DEVICE_PARTNER_TARGET_NAME", "target_name"},
                         {"IDS_HA_DEVICE_PARTNER_SYNCH_STATUS", "sync_status", &SyncStatusText},
                         {"IDS_HA_DEVICE_PARTNER_PRIORITY", "priority"}},
                        server, device, parent) {}
