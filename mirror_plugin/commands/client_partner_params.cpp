#include "mirror_plugin/commands/client_partner_params.h"

#include <algorithm>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/partner_node.h"

namespace duplane {
namespace {

bool ReadsZerosAfterUnmap(const PartnerScsiParams& params) {
  return NodeUnmaps(params) && params.read_zeros != 0;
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
  for (const CHAPartnerNode* partner : partners) params.push_back(partner->GetScsiParams());
  return params;
}

bool AnyNodeUnmaps(const PartnerScsiParams& own, const std::vector<PartnerScsiParams>& partners) {
  return NodeUnmaps(own) || std::any_of(partners.begin(), partners.end(), NodeUnmaps);
}

bool EveryNodeReadsZeros(const PartnerScsiParams& own,
                         const std::vector<PartnerScsiParams>& partners) {
  return ReadsZerosAfterUnmap(own) &&
         std::all_of(partners.begin(), partners.end(), ReadsZerosAfterUnmap);
}

}  // namespace duplane
