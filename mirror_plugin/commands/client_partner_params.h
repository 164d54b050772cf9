// The merge of the storage parameters of a mirrored device's nodes that its information
// commands report: the own storage's and its synchronous partners'.
#pragma once

#include <vector>

#include "mirror_plugin/link/partner_scsi_params.h"

namespace duplane {

class CHADevice;

// The SCSI parameters of the device's synchronous partners, read under the partner list's
// reader lock; a partner's values count only where its valid flag is set.
std::vector<PartnerScsiParams> SynchronousPartnerScsiParams(CHADevice& device);

// The node's storage is known to carry out UNMAP.
bool NodeUnmaps(const PartnerScsiParams& params);
// UNMAP can be carried out somewhere: by the own storage or a partner's (LBPME, LBPU).
bool AnyNodeUnmaps(const PartnerScsiParams& own, const std::vector<PartnerScsiParams>& partners);
// The UNMAP limits of the Block Limits page, the smallest of the nodes that unmap (0 where none
// says): what one UNMAP may name, so that every node carries it out as its storage allows.
struct UnmapLimits {
  uint32_t max_lba_count = 0;
  uint32_t max_descriptor_count = 0;
  uint32_t optimal_granularity = 0;
};
UnmapLimits MergedUnmapLimits(const PartnerScsiParams& own,
                              const std::vector<PartnerScsiParams>& partners);

// Every node reads zeros after an UNMAP (LBPRZ): a node that cannot unmap, or whose parameters
// are not known, keeps its old data, so a client that trusted zeros would read another node's.
bool EveryNodeReadsZeros(const PartnerScsiParams& own,
                         const std::vector<PartnerScsiParams>& partners);

}  // namespace duplane
