// A client's UNMAP of one block range: carried out by the local storage when it can unmap and
// by every synchronous partner whose storage can or is not known yet, so that a node that
// cannot still serves it.
#include <cinttypes>
#include <vector>

#include "mirror_plugin/commands/client_command_fields.h"
#include "mirror_plugin/commands/client_partner_params.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/scope_guard.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

constexpr uint8_t kAscParameterListLength = 0x1A;
// The parameter list of one block descriptor: an 8-byte header and a 16-byte descriptor.
constexpr uint32_t kUnmapHeaderLength = 8;
constexpr uint32_t kUnmapDescriptorLength = 16;
constexpr uint32_t kUnmapDataLengthOfOne = 22;

}  // namespace

void CHADevice::OnScsiOp_Unmap(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_Unmap";
  FunctionTracer trace(kName);
  LogDetail("Received SCSIOP_UNMAP. Command will be forwarded to underlying and partners storage.");
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reader(&partner_lock);
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, kNodesSynchronous);
  const bool local = NodeUnmaps(scsi_params_);
  bool supported = local;
  for (CHAPartnerNode* partner : partners) {
    supported = supported || NodeUnmaps(partner->GetScsiParams());
  }
  if (!supported) {
    LogAlways("%s: WARNING: SCSIOP_UNMAP is not supported!", kName);
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, 0x20, 0);
    return;
  }
  if ((command->m_Cdb[1] & 0x01) != 0) {
    LogAlways("%s: Unmap: Anchored are not supported!", kName);
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, 0x21, 0);
    return;
  }
  const uint32_t list_length = static_cast<uint32_t>(BigEndian(command->m_Cdb + 7, 2));
  if (list_length == 0) {
    LogDetail("%s: Unmap: Zero parameters.", kName);
    command->m_ScsiStatus = ssc::kScsiGood;
    command->m_RequestStatus = ssc::kRequestSuccess;
    return;
  }
  const uint32_t buffer_size = FirstDataBufferSize(*command);
  if (list_length < kUnmapHeaderLength || list_length > buffer_size) {
    LogAlways("%s: Unmap: Invalid parameter list length (%u/%u)!\n", kName, list_length,
              buffer_size);
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscParameterListLength, 0);
    return;
  }
  const uint8_t* list = FirstDataBuffer(*command);
  const uint32_t data_length = static_cast<uint32_t>(BigEndian(list, 2));
  const uint32_t descriptors_length = static_cast<uint32_t>(BigEndian(list + 2, 2));
  if (descriptors_length < kUnmapDescriptorLength) {
    LogDetail("%s: Unmap: Block descriptor length (%u).", kName, descriptors_length);
    command->m_ScsiStatus = ssc::kScsiGood;
    command->m_RequestStatus = ssc::kRequestSuccess;
    return;
  }
  if (descriptors_length != kUnmapDescriptorLength || data_length != kUnmapDataLengthOfOne ||
      list_length < kUnmapHeaderLength + kUnmapDescriptorLength) {
    LogAlways("%s: Unmap: Invalid parameter list! (len %u, descrLen %u)!\n", kName, data_length,
              descriptors_length);
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList,
                            0);
    return;
  }
  const uint64_t first_block = BigEndian(list + 8, 8);
  const uint32_t blocks = static_cast<uint32_t>(BigEndian(list + 16, 4));
  LogDetail("%s: SCSIOP_UNMAP - Offset: 0x%" PRIx64 ", Length: %u\n", kName, first_block, blocks);
  m_BlocksBarrier.EnterBarrier(command, first_block, blocks, false, false);
  auto barrier = ScopeGuard([this, command] { m_BlocksBarrier.LeaveBarrier(command); });
  bool carried_out = false;
  if (local) {
    if (m_StorageDevice.ForwardSscCommand(command, nullptr, nullptr) != 0) {
      SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, 0, 0);
      return;
    }
    carried_out = command->m_ScsiStatus == ssc::kScsiGood;
  }
  bool asked = local;
  std::vector<CHAPartnerNode*> missed;
  for (CHAPartnerNode* partner : partners) {
    // Only a partner known to have no unmap is passed over: one whose link has just come up
    // and whose parameters are not read yet is asked all the same (a refusal marks the range
    // for it), or it would keep the blocks the client was told are gone.
    const PartnerScsiParams params = partner->GetScsiParams();
    if (params.valid != 0 && !NodeUnmaps(params)) continue;
    uint8_t status = 0;
    uint8_t sense[ssc::kFixedSenseLength] = {};
    if (partner->SendForwardClientDataOutCommand(command, &status, sense) != 0) {
      missed.push_back(partner);
      continue;
    }
    asked = true;
    if (status == ssc::kScsiGood) {
      command->m_ScsiStatus = ssc::kScsiGood;
      command->m_RequestStatus = ssc::kRequestSuccess;
      carried_out = true;
    } else {
      missed.push_back(partner);
      if (!carried_out && command->m_ScsiStatus == ssc::kScsiGood) {
        SscPort_BuildErrorSense(command, sense[2] & 0x0F, sense[12], sense[13]);
      }
    }
  }
  if (!asked) {
    // No node could be asked: answering GOOD would claim an unmap that nobody did.
    LogAlways("%s: Unmap: no node with unmap support could be reached!", kName);
    SscPort_BuildErrorSense(command, ssc::kSenseAbortedCommand, kAscNotReady, 0);
    return;
  }
  if (command->m_ScsiStatus != ssc::kScsiGood) return;
  // The client is told the blocks are unmapped, so a partner that still holds the old data
  // must get the range with its next synchronisation, as after a missed write.
  for (CHAPartnerNode* partner : missed) {
    LogAlways("%s: Unmap failed on the partner '%s'; the range (0x%" PRIx64 ", %u) is marked for it.",
              kName, partner->Name(), first_block, blocks);
    partner->MarkSyncStorageRegion(first_block, blocks);
  }
}

}  // namespace duplane
