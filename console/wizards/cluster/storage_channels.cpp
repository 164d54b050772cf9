/*
 * Turns one node's interfaces into the text that lists its channels, asking the cluster what each
 * interface's network is used for.
 */
#include "console/wizards/cluster/storage_channels.h"

#include "console/model/cluster.h"
#include "foundation/network/address_text.h"

std::string BuildChannelList(const std::string& prefix, const SharedPtr<Cluster>& cluster,
                             const InterfaceMap& interfaces) {
  std::string channels;
  if (cluster.Get() == nullptr || interfaces.Get() == nullptr) return prefix;
  for (const auto& [address, record] : *interfaces) {
    if (IsLoopbackAddress(record.address)) continue;
    const std::string network = GetNetworkAddress(record.address, record.mask);
    const char* kind = cluster->HasSyncChannel(network)        ? "sync"
                       : cluster->HasHeartbeatChannel(network) ? "heartbeat"
                                                               : nullptr;
    if (kind == nullptr) continue;
    if (!channels.empty()) channels += ',';
    channels += record.address + ":" + kind + ":3260:1";
  }
  return prefix + channels;
}
