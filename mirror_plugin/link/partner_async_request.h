// PartnerAsyncScsiRequest: one asynchronous SCSI request to a partner's target as a partner node
// sends it on one of its synchronisation channels. The pass-through request itself joins with
// the iSCSI device over a transport; what the request tasks keep and hand out is this record.
#pragma once

#include <cstdint>

namespace duplane {

class CHAPartnerISCSIDevice;

struct PartnerAsyncScsiRequest {
  uint32_t system_error = 0;               // the channel's result once completed
  void (*completion)(void* context) = nullptr;  // called once, after error, status and sense
  void* context = nullptr;
  CHAPartnerISCSIDevice* partner_device = nullptr;  // filled by the channel that sends it
};

}  // namespace duplane
