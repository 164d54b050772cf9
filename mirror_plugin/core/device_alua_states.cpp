// The ALUA states a mirrored device reports through this node: the administrator's preferred
// paths (the creation key "AluaNodeGroupStates") as they follow which nodes serve in step.
#include <map>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/ha_alua_filter.h"
#include "mirror_plugin/filters/alua_preferred_states.h"
#include "mirror_plugin/link/partner_node.h"

namespace duplane {

std::map<uint32_t, int32_t> CHADevice::ReportedAluaGroupStates() {
  std::map<uint32_t, int32_t> by_group;
  if (m_pALUAFilter == nullptr) return by_group;
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  std::vector<uint32_t> priorities{priority_};
  std::vector<AluaGroupView> groups;
  const bool serving = get_is_node_active() && get_sync_status() == HA_SYNC_STATUS_SYNCHRONIZED &&
                       !IsMirrorWordOverdue();
  groups.push_back({priority_, m_pALUAFilter->get_target_port_group_state(m_ulAluaGroupId), serving});
  for (CHAPartnerNode* node : m_PartnerNodes) {
    priorities.push_back(node->GetPriority());
    // Only a partner in step that this node still hears from serves what this node serves.
    if (node->GetNodeType() != SYNCH_MIRROR || node_type_ != SYNCH_MIRROR) continue;
    const bool partner_serving =
        node->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED && node->HeardWithinLossTime();
    groups.push_back({node->GetPriority(),
                      m_pALUAFilter->get_target_port_group_state(node->GetPriority() + 1), partner_serving});
  }
  for (const auto& [priority, state] : ReportedAluaStates(chosen_alua_states_, priorities, groups)) {
    by_group[priority + 1] = state;
  }
  return by_group;
}

}  // namespace duplane
