// The vendor shadow-copy command 0xF1 as the image device answers it. An image keeps no
// snapshots, so it never needs one for a shadow copy and takes the in-progress notice as read.
#include "platform/image_device/disk/command_context.h"
#include "platform/wire/vss/vss_command.h"

namespace image_device {

void ExecuteVssCommand(const CommandContext& context) {
  const auto& cdb = context.cdb;
  if (cdb.size() < vss_protocol::kVssCdbLength || !vss_protocol::IsSignedVssCdb(cdb.data())) {
    return context.RefuseField(vss_protocol::kVssSignatureOffset);
  }
  switch (cdb[vss_protocol::kVssSubCodeOffset]) {
    case vss_protocol::kVssIsSnapshotNeeded: {
      const uint8_t not_needed[vss_protocol::kVssAnswerWordLength] = {};
      return FinishDataIn(context.command, not_needed, vss_protocol::kVssAnswerWordLength);
    }
    case vss_protocol::kVssSnapshotInProgress: return ssc::CompleteGood(context.command, 0);
    default: return context.RefuseField(vss_protocol::kVssSubCodeOffset);
  }
}

}  // namespace image_device
