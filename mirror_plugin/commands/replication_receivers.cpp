// The receivers of an asynchronous replica's side of the replication: the pages of the source's
// log, the count of pages its tracker holds and the point in time its visible data is mounted
// at, all of them carried to the change tracker. A device without a tracker answers as a
// replica that cannot take the log, so the source keeps its pages.
#include <cstdint>

#include "mirror_plugin/commands/receiver_fields.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"

namespace duplane {
namespace {

constexpr uint32_t kTrackerNotRunning = 6643;
constexpr uint32_t kPagesCountAnswer = 8;
// The tracker has no journal that starts at the asked time.
constexpr uint32_t kNoJournalAtTime = 87;

}  // namespace

uint32_t CHADevice::ResumeForReplicator(const ssc::LUMIVANE_SCSI_COMMAND& command) {
  if (node_type() != ASYNCH_REPLICA ||
      tracker_state.load() != static_cast<uint32_t>(TrackerState::kSuspended)) {
    return 0;
  }
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  const CHAPartnerNode* sender = PartnerNamed(receiver::SenderName(command));
  if (sender == nullptr || sender->GetNodeType() != SYNCH_MIRROR) return 0;
  // The replicator ships only once its whole copy of this replica has ended, and the replica
  // resumes its tracker only when its own poll of the copy sees that end: stopped in between,
  // it came back suspended, and would never take the replicator's pages again.
  LogAlways("%s: the replicator '%s' ships its journals, so this replica's whole copy has "
            "ended: its tracker resumes",
            TargetName().c_str(), sender->Name());
  return EnableTracking(true, false);
}

uint32_t CHADevice::OnScsiOp_CustomControl_ReplicatePage(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_ReplicatePage");
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  if (change_tracker == nullptr) return kTrackerNotRunning;
  if (const uint32_t resumed = ResumeForReplicator(*command); resumed != 0) return resumed;
  const uint32_t page_size = static_cast<uint32_t>(receiver::CdbField(*command, 6, 4));
  const uint32_t begun = change_tracker->AddPageMetadata(receiver::Data(*command),
                                                         receiver::Length(*command), page_size);
  if (begun != 0 || receiver::CdbField(*command, 10, 4) == 0) return begun;
  return change_tracker->FlushCurrentPage(true);  // the page came whole
}

uint32_t CHADevice::OnScsiOp_CustomControl_ReplicatePayload(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_ReplicatePayload");
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  if (change_tracker == nullptr) return kTrackerNotRunning;
  const uint32_t offset = static_cast<uint32_t>(receiver::CdbField(*command, 6, 4));
  const uint32_t copied = change_tracker->AddPagePayload(receiver::Data(*command),
                                                         receiver::Length(*command), offset);
  if (copied != 0 || receiver::CdbField(*command, 10, 4) == 0) return copied;
  return change_tracker->FlushCurrentPage(false);  // the last part: the page is applied
}

uint32_t CHADevice::OnScsiOp_CustomControl_PagesCount(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_PagesCount");
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  if (receiver::Length(*command) != kPagesCountAnswer) return kPartnerResultBadLength;
  // The sender asks for the open journal: the all-zero id.
  JournalPagesQuery query;
  if (change_tracker == nullptr ||
      change_tracker->PostCommand(TrackerCommand::kGetPagesCount, 0, &query, false) != 0) {
    return kPartnerResultFailed;
  }
  PutLittleEndian(receiver::Data(*command), query.pages, kPagesCountAnswer);
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_TrackerMount(ssc::LUMIVANE_SCSI_COMMAND* command) {
  FunctionTracer trace("CHADevice::OnScsiOp_CustomControl_TrackerMount");
  if (node_type() != ASYNCH_REPLICA || receiver::Version(*command) != 1) {
    return kPartnerResultVersionNotSupported;
  }
  if (receiver::Length(*command) != kMountRequestSize) return kPartnerResultBadLength;
  const uint64_t time = LittleEndian(receiver::Data(*command), 8);
  if (change_tracker == nullptr) {
    // A tracker that never ran stands at time 0; any other time has no journal here.
    return time == 0 ? kPartnerResultSuccess : kNoJournalAtTime;
  }
  if (time == change_tracker->frozen_time()) return kPartnerResultSuccess;
  // The clients must not see the data change under them.
  disconnect_client_connections();
  return change_tracker->Mount(time, false);
}

}  // namespace duplane
