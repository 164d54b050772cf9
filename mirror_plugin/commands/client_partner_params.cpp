/*
 * Callers take one snapshot of the synchronous partners' parameters and hand it, with the own
 * storage's, to the merge functions, which take no lock and do not touch the device. A single
 * test, valid and thin provisioned, decides whether a partner's values count, so the capability
 * flags and the merged limits agree on it.
 */
#include "mirror_plugin/commands/client_partner_params.h"

#include <algorithm>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/partner_node.h"

namespace duplane {
namespace {

bool ReadsZerosAfterUnmap(const PartnerScsiParams& params) {
  return NodeUnmaps(params) && params.read_zeros != 0;
}

// The smallest non-zero value wins.
uint32_t SmallestLimit(uint32_t current, uint32_t partner) {
  // Zero means that no limit is stated, so it never wins over a number: 0 with 2048 gives 2048,
  // 2048 with 0 stays 2048, and 4096 with 2048 gives 2048.
  return partner != 0 && (current == 0 || current > partner) ? partner : current;
}

}  // namespace

bool NodeUnmaps(const PartnerScsiParams& params) {
  return params.valid != 0 && params.thin_provisioning != 0;
}

std::vector<PartnerScsiParams> SynchronousPartnerScsiParams(CHADevice& device) {
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reader(&device.partner_lock);
  std::vector<CHAPartnerNode*> partners;
  device.GetPartnerNodes(&partners, kNodesSynchronous);
  std::vector<PartnerScsiParams> params;
  params.reserve(partners.size());
  // The values are collected in the vector while the reader lock is held, so the caller can work
  // on them after the lock is released on return.
  for (const CHAPartnerNode* partner : partners) params.push_back(partner->GetScsiParams());
  return params;
}

bool AnyNodeUnmaps(const PartnerScsiParams& own, const std::vector<PartnerScsiParams>& partners) {
  return NodeUnmaps(own) || std::any_of(partners.begin(), partners.end(), NodeUnmaps);
}

UnmapLimits MergedUnmapLimits(const PartnerScsiParams& own,
                              const std::vector<PartnerScsiParams>& partners) {
  UnmapLimits limits{own.max_unmap_lba_count, own.max_unmap_descriptor_count,
                     own.optimal_unmap_granularity};
  for (const PartnerScsiParams& partner : partners) {
    // A partner that does not unmap must not tighten the limits of those that do.
    if (!NodeUnmaps(partner)) continue;
    limits.max_lba_count = SmallestLimit(limits.max_lba_count, partner.max_unmap_lba_count);
    limits.max_descriptor_count =
        SmallestLimit(limits.max_descriptor_count, partner.max_unmap_descriptor_count);
    limits.optimal_granularity =
        SmallestLimit(limits.optimal_granularity, partner.optimal_unmap_granularity);
  }
  return limits;
}

bool EveryNodeReadsZeros(const PartnerScsiParams& own,
                         const std::vector<PartnerScsiParams>& partners) {
  // With no synchronous partners all_of is true, and the own storage alone decides.
  return ReadsZerosAfterUnmap(own) &&
         std::all_of(partners.begin(), partners.end(), ReadsZerosAfterUnmap);
}

}  // namespace duplane
