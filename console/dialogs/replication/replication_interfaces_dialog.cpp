#include "console/dialogs/replication/replication_interfaces_dialog.h"

#include <string_view>

#include "console/dialogs/replication/replication_dialog_templates.h"

namespace {

// A channel list as the device gives it ("address$port$connections" entries joined by ";",
// "Empty" for none) as "address:port" entries joined by ", "; an entry of another form as it
// stands.
std::string ChannelsText(const std::string& channels) {
  if (channels == "Empty") return "";
  std::string shown;
  std::string_view rest = channels;
  while (!rest.empty()) {
    const size_t end = rest.find(';');
    std::string_view entry = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (entry.empty()) continue;
    std::string text(entry);
    if (const size_t port = entry.find('$'); port != std::string_view::npos) {
      text = std::string(entry.substr(0, port)) + ":" + std::string(entry.substr(port + 1, entry.find('$', port + 1) - port - 1));
    }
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
