// The removal of partners from a device's header, with the replicator of asynchronous
// replicas that lost theirs chosen again. Safe from any thread; holds the document's lock for
// its whole run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace duplane {

class HeaderDocument;

// Removes the partner nodes of those names and their storages (and, for an asynchronous
// replica, the device storage's "replication" service with its snapshots), then chooses the
// replicator of each remaining replica again, and saves. 0, or 1627 when a name has no node or
// no storage, a replica's service is missing, or the save fails; on 1627 the header in memory
// and its file are both as they were before the call.
uint32_t remove_partners(HeaderDocument& document, const std::vector<std::string>& names);

}  // namespace duplane
