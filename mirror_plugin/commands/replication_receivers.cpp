// The receivers of an asynchronous replica's side of the replication: the pages of the source's
// log, the count of pages its tracker holds and the point in time its visible data is mounted
// at. All of it is the change tracker's work; a device whose tracker does not run answers as a
// replica that cannot take the log, so the source keeps its pages.
#include <cstdint>

#include "mirror_plugin/commands/receiver_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/function_tracer.h"

namespace duplane {
namespace {

constexpr uint32_t kTrackerNotRunning = 6643;
constexpr uint32_t kPagesCountAnswer = 8;
// The tracker has no journal that starts at the asked time.
constexpr uint32_t kNoJournalAtTime = 87;

}  // namespace

uint32_t CHADevice::OnScsiOp_CustomControl_ReplicatePage(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_ReplicatePage");
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  return kTrackerNotRunning;
}

uint32_t CHADevice::OnScsiOp_CustomControl_ReplicatePayload(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_ReplicatePayload");
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  return kTrackerNotRunning;
}

uint32_t CHADevice::OnScsiOp_CustomControl_PagesCount(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_PagesCount");
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  if (receiver::Length(*command) != kPagesCountAnswer) return kPartnerResultBadLength;
  return kPartnerResultFailed;  // the tracker's request could not be posted
}

uint32_t CHADevice::OnScsiOp_CustomControl_TrackerMount(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_TrackerMount");
  if (node_type() != ASYNCH_REPLICA || receiver::Version(*command) != 1) {
    return kPartnerResultVersionNotSupported;
  }
  if (receiver::Length(*command) != kMountRequestSize) return kPartnerResultBadLength;
  // A tracker that was never mounted stands at time 0; any other time has no journal here, and
  // the clients keep their sessions.
  const uint64_t time = LittleEndian(receiver::Data(*command), 8);
  return time == 0 ? kPartnerResultSuccess : kNoJournalAtTime;
}

}  // namespace duplane
