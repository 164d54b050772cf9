// The ALUA states an administrator chose for the nodes of a mirrored device (the creation key
// "AluaNodeGroupStates", the same text on every node: one digit a node, in the order of the
// nodes' priorities, "0" active/optimized and "1" active/non-optimized), and the states REPORT
// TARGET PORT GROUPS gives from them through any node, so that initiators send to the preferred
// nodes and, after a failover, to the nodes that are left.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace duplane {

// The chosen states in the order of the nodes' priorities; nullopt for a text that is not such
// a list (a digit other than 0 and 1, an empty item, anything else), and an empty list for an
// empty text (no preference: every node optimized, as without the key).
std::optional<std::vector<int32_t>> ParsePreferredAluaStates(const std::string& text);

// One target port group of the device as this node sees it.
struct AluaGroupView {
  uint32_t priority = 0;  // of the node the group stands for
  int32_t kept = 0;       // the filter's state of the group (unavailable in an ALUA shutdown)
  bool serving = false;   // the node serves clients in step, as this node knows
};

// The reported state of every group, by priority: a group the filter keeps in another state
// than active/optimized (an ALUA shutdown, a partner's notice) keeps it; any other takes the
// state chosen for its node (the n-th lowest priority the n-th digit of `chosen`, optimized
// past the list's end); and when no serving node is reported optimized so, every serving node
// chosen non-optimized is reported optimized, so that a failover of the preferred nodes leaves
// initiators an optimized path, and their return takes it back.
std::map<uint32_t, int32_t> ReportedAluaStates(const std::vector<int32_t>& chosen,
                                               const std::vector<uint32_t>& every_priority,
                                               const std::vector<AluaGroupView>& groups);

}  // namespace duplane
