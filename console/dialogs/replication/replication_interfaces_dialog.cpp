#include "console/dialogs/replication/replication_interfaces_dialog.h"

#include <string>
#include <vector>

#include "console/dialogs/replication/replication_dialog_templates.h"
#include "foundation/text/text_lists.h"

namespace {

// A channel list as the device gives it ("address$port$connections" entries joined by ";",
// "Empty" for none) as "address:port" entries joined by ", "; an entry of another form as it
// stands.
std::string ChannelsText(const std::string& channels) {
  if (channels == "Empty") return "";
  std::vector<std::string> entries;
  SplitString(channels, entries, ";");
  std::string shown;
  for (const std::string& entry : entries) {
    if (entry.empty()) continue;
    std::vector<std::string> fields;
    SplitString(entry, fields, "$");
    const std::string text = fields.size() > 1 ? fields[0] + ":" + fields[1] : entry;
    shown += (shown.empty() ? "" : ", ") + text;
  }
  return shown;
}

}  // namespace

ReplicationInterfacesDialog::ReplicationInterfacesDialog(const HostID& server, const IDevice& device,
                                                         ui::Window* parent)
    : PartnerListDialog(kReplicationInterfacesTemplate, "IDS_HA_INTERFACES_WINDOW_CAPTION",
                        {{"IDS_HA_DEVICE_PARTNER_TARGET_NAME", "target_name"},
                         {"IDS_HA_DEVICE_PARTNER_SYNCH_CHANEL", "sync_channels", &ChannelsText},
                         {"IDS_HA_DEVICE_PARTNER_HEARTBEAT_CHANEL", "heartbeat_channels", &ChannelsText}},
                        server, device, parent) {}
