/*
 * Carries out a client's COPY OPERATION ABORT across the mirror: the list identifier from the CDB
 * goes to each connected partner in step, then the base class handles the command on this node.
 * The answers are merged into one status for the client.
 */
#include "mirror_plugin/core/ha_copy_operation_abort.h"

#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/filters/filter_command.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {

// The service action is the low five bits of byte 1, so a byte of 0x3C matches just as 0x1C does.
bool IsCopyOperationAbort(const uint8_t* cdb) { return cdb[0] == 0x83 && (cdb[1] & 0x1F) == 0x1C; }

CHACopyOperationAbort::CHACopyOperationAbort(ssc::LUMIVANE_SCSI_COMMAND* command,
                                             CHADevice* device, CCopyManager* manager)
    : CCopyOperationAbort(manager, device, command), device_(device) {}

uint32_t CHACopyOperationAbort::Execute() {
  static const char kName[] = "CHACopyOperationAbort::Execute";
  const auto id = static_cast<uint32_t>(BigEndian(command_->m_Cdb + 2, 4));
  LogDetail("%s: ulListIdentifier = 0x%x", kName, id);
  bool a_partner_knew_it = false;
  {
    // Held across the sends, as the list below holds bare pointers to the partner nodes.
    MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&device_->partner_lock);
    std::vector<CHAPartnerNode*> partners;
    device_->GetPartnerNodes(&partners, SYNCH_MIRROR);
    for (CHAPartnerNode* partner : partners) {
      if (!partner->IsExistValidConnectionToPartner(HA_CHANNEL_TYPE_SYNC, false) ||
          partner->GetSyncStatus() != HA_SYNC_STATUS_SYNCHRONIZED) {
        continue;
      }
      AbortReply reply;
      const uint32_t sent = partner->SendCopyOperationAbortCommand(id, &reply);
      if (sent == 0) {
        // Delivery and outcome are separate: a partner that answers with another status has not
        // failed, it only adds nothing to the result.
        a_partner_knew_it |= reply.scsi_status == ssc::kScsiGood;
        continue;
      }
      LogAlways("%s: Sending of copy operation abort to '%s' partner node failed, error code %u!",
                kName, partner->Name(), sent);
      bool shut_down = false;
      device_->SolvePartnerCmdSendFailure(partner, &shut_down);
      if (shut_down) SscScsi_SetSenseData(command_, ssc::kSenseIllegalRequest, 0x04, 0);
    }
  }
  CCopyOperationAbort::Execute();
  // One node's GOOD is enough: a local error status is replaced when a partner accepted the abort.
  if (command_->m_ScsiStatus == ssc::kScsiGood || a_partner_knew_it) SetGood(command_);
  return 1;
}

}  // namespace duplane
