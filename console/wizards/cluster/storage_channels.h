#pragma once

#include <string>

#include "console/model/network_interface_address.h"
#include "foundation/memory/shared_ptr.h"

class Cluster;

// A node's interfaces as the clustered-storage creation reads them, shared between the
// creation's records and the controller that fills them.
using InterfaceMap = SharedPtr<NetworkInterfaceAddresses>;

// The default channels of one node as a partner list entry: `prefix` (such as "#p1="), then
// for every interface of `interfaces` in map order whose network (its address under its mask)
// is one of the cluster's synchronisation networks "<address>:sync:3260:1", else one of its
// heartbeat networks "<address>:heartbeat:3260:1", joined by ","; loopback addresses never.
// Without a cluster or a map, or with no interface in a cluster network, the prefix alone.
// Pure, any thread.
std::string BuildChannelList(const std::string& prefix, const SharedPtr<Cluster>& cluster,
                             const InterfaceMap& interfaces);
