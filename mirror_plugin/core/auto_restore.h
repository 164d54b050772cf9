// The automatic restore decision: after a restart, whether this node holds the copy that its
// partners must take, from the synchronisation statuses that each node's header recorded for
// itself and for the other when it was last written, compared pair by pair (this node and one
// partner) by a fixed table and by the two nodes' priorities. Pure: the partners' statuses are
// asked through the facts' callback, so the table is tested without a network.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace duplane {

// A header status: 1 SYNC, 0 NOT_SYNC.
inline constexpr uint32_t kHeaderStatusSync = 1;
inline constexpr uint32_t kHeaderStatusNotSync = 0;

// Whose copy of a pair wins, by the lower node's own status and record of the higher node and
// the higher node's own status and record of the lower node (the higher node has the smaller
// priority number): 1 the higher node, 0 the lower node, -1 undecided.
int PartnerSyncStatusTable(uint32_t lower_own, uint32_t lower_of_higher, uint32_t higher_own,
                           uint32_t higher_of_lower);

// What a partner answered about its statuses.
struct PartnerStatuses {
  uint32_t own = 0;           // the partner's own header status
  uint32_t of_requester = 0;  // its record of this node
  bool correct_shutdown = false;
};

enum class WriteBackCache { kPresent, kAbsent, kUnknown };

struct AutoRestorePartner {
  bool synchronous_mirror = false;
  uint32_t priority = 0;
  uint32_t recorded = 0;  // this node's header record of the partner
};

struct AutoRestoreFacts {
  uint32_t own_status = 0;  // this node's own header status
  uint32_t own_priority = 0;
  bool correct_shutdown = false;             // this node stopped cleanly before this run
  bool was_active = false;                   // this node has been active in this run
  std::vector<AutoRestorePartner> partners;  // every partner, in list order
  std::function<WriteBackCache()> cache;
  // Asks partner `index` for its statuses: false when the request failed.
  std::function<bool(size_t index, PartnerStatuses* answer)> ask;
};

// True when this node is to restore itself.
bool DecideAutoRestore(const AutoRestoreFacts& facts);

}  // namespace duplane
