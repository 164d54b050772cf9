// What the replication manager answers from its node model and partner table: the next free
// priority, a node's addresses, the state of the partner links, and the value lists of the
// mirror wizard.
#include "console/dialogs/replication/replication_manager_dialog.h"

#include <algorithm>

#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"

std::string ReplicationManagerDialog::GetNextNodePriority() const {
  // Read wide, so that a partner at the top of the signed range still has one after it.
  int64_t highest = StrToInt(nodes_.GetNodePriority(nodeId_), 0);
  for (const auto& [id, target] : partnerTargets_) highest = std::max<int64_t>(highest, StrToInt(nodes_.GetNodePriority(id), 0));
  return std::to_string(highest + 1);
}

std::string ReplicationManagerDialog::GetNodeAddresses(const std::string& nodeId) const {
  std::string addresses = nodes_.GetHostName(nodeId) + ";" + nodes_.GetControlInterfaces(nodeId);
  for (const char* kind : {"heartbeat_channels", "sync_channels"}) {
    const SharedPtr<std::vector<channel_info>> channels = nodes_.GetNodeChannels(nodeId, kind);
    if (channels.Get() == nullptr) continue;
    for (const channel_info& channel : *channels) addresses += ";" + channel.ip;
  }
  return addresses;
}

bool ReplicationManagerDialog::ArePartnerLinksValid() const {
  for (const auto& [id, target] : partnerTargets_) {
    if (id.empty() || EqualsIgnoringCase(id, nodeId_)) continue;
    const std::string sync = nodes_.GetIsExistSyncValidConnection(id);
    const std::string heartbeat = nodes_.GetIsExistHeartbeatValidConnection(id);
    if (sync.empty() || heartbeat.empty()) return false;
    if (EqualsIgnoringCase(sync, "no") && EqualsIgnoringCase(heartbeat, "no")) return false;
  }
  return true;
}

void ReplicationManagerDialog::AppendNodeValues(const std::string& nodeId, const std::string& separator,
                                                std::string& hosts, std::string& priorities, std::string& types,
                                                std::string& ids) const {
  hosts += separator + nodes_.GetHostName(nodeId);
  priorities += separator + nodes_.GetNodePriority(nodeId);
  types += separator + nodes_.GetNodeType(nodeId);
  ids += separator + nodeId;
}
