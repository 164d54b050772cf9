// PartnerAsyncScsiRequest: one asynchronous SCSI request to a partner's target, as the partner
// devices send them (client writes, synchronisation copies). The pass-through request with its
// sense comes first; the caller owns the record and its data buffer until the completion
// routine has run, and may append fields of its own after these.
#pragma once

#include <cstdint>

#include "mirror_plugin/link/transport/iscsi_transport.h"
#include "platform/iscsi/common/pass_through.h"

namespace duplane {

class CHAPartnerISCSIDevice;

struct PartnerAsyncScsiRequest {
  initiator::ScsiPassThroughRequest scsi = initiator::EmptyPassThroughRequest();
  uint32_t system_error = 0;                    // the transport's result, before the routine runs
  void (*completion)(void* context) = nullptr;  // called once, after error, status and sense
  void* context = nullptr;
  CHAPartnerISCSIDevice* partner_device = nullptr;  // set by the device that sends it
  // Where the routine may run (link/transport/iscsi_transport.h): apart from the link's own
  // thread unless the sender says that its routine, for a GOOD answer, neither blocks nor
  // sends to the partner.
  CompletionThread where = CompletionThread::kApart;
};

}  // namespace duplane
