// The SCSI parameters of a node's storage that the mirrored device's information commands merge
// across its nodes: whether the storage can unmap and reads zeros after an unmap, its block
// limits for UNMAP and its rotation rate. A partner reports them in its node information; the
// device reads its own from its storage.
#pragma once

#include <cstdint>

namespace duplane {

struct PartnerScsiParams {
  uint32_t valid = 0;
  uint32_t thin_provisioning = 0;
  uint32_t read_zeros = 0;
  uint32_t max_unmap_lba_count = 0;
  uint32_t max_unmap_descriptor_count = 0;
  uint32_t optimal_unmap_granularity = 0;
  uint32_t unmap_granularity_alignment = 0;
  uint16_t rotation_rate = 0;
  uint32_t further_word = 0;
  uint32_t last_word = 0;
};

}  // namespace duplane
