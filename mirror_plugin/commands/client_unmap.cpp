// A client's UNMAP: its block descriptors checked whole against the device and the limits its
// Block Limits page announces, then the command carried out by the local storage when it can
// unmap and by every synchronous partner whose storage can or is not known yet, so that a node
// that cannot still serves it; a partner another node synchronises gets it from that node.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <utility>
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
#include "mirror_plugin/tasks/ssc_request_task.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

constexpr uint8_t kAscParameterListLength = 0x1A;
constexpr uint8_t kAscLbaOutOfRange = 0x21;
// The parameter list: an 8-byte header (UNMAP DATA LENGTH, BLOCK DESCRIPTOR DATA LENGTH), then
// descriptors of 16 bytes: the first block (8 bytes) and the block count (4).
constexpr uint32_t kUnmapHeaderLength = 8;
constexpr uint32_t kUnmapDescriptorLength = 16;

}  // namespace

uint32_t CHADevice::OnScsiOp_Unmap(CSscRequestTask* task) {
  UnmapOnEveryNode(task->GetSsc());
  return HandsGoodToWordLapseHold(task) ? 997 : 0;
}

void CHADevice::UnmapOnEveryNode(ssc::LUMIVANE_SCSI_COMMAND* command) {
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
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInCdb, 0);
    return;
  }
  const uint32_t list_length = static_cast<uint32_t>(BigEndian(command->m_Cdb + 7, 2));
  if (list_length == 0) {
    LogDetail("%s: Unmap: Zero parameters.", kName);
    command->m_ScsiStatus = ssc::kScsiGood;
    command->m_RequestStatus = ssc::kRequestSuccess;
    return;
  }
  const uint32_t buffer_size = TransferRoom(*command);
  if (list_length < kUnmapHeaderLength || list_length > buffer_size) {
    LogAlways("%s: Unmap: Invalid parameter list length (%u/%u)!\n", kName, list_length,
              buffer_size);
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscParameterListLength, 0);
    return;
  }
  const uint8_t* list = FirstDataBuffer(*command);
  // A descriptor that the list does not hold whole is not one.
  const uint32_t descriptors_length = std::min<uint32_t>(
      static_cast<uint32_t>(BigEndian(list + 2, 2)), list_length - kUnmapHeaderLength);
  const uint32_t count = descriptors_length / kUnmapDescriptorLength;
  const UnmapLimits limits = MergedUnmapLimits(scsi_params_, SynchronousPartnerScsiParams(*this));
  if (limits.max_descriptor_count != 0 && count > limits.max_descriptor_count) {
    LogAlways("%s: Unmap: %u block descriptors, more than %u!", kName, count,
              limits.max_descriptor_count);
    SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList, 0);
    return;
  }
  // Every range is checked before any is unmapped.
  std::vector<WriteOrder::Range> ranges;
  uint64_t span_first = UINT64_MAX, span_end = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* descriptor = list + kUnmapHeaderLength + i * kUnmapDescriptorLength;
    const WriteOrder::Range range{BigEndian(descriptor, 8),
                                  static_cast<uint32_t>(BigEndian(descriptor + 8, 4))};
    if (RangeBeyond(BlockRange{range.first, range.blocks}, m_ullCapacityInBlocks)) {
      LogAlways("%s: Unmap: range (0x%" PRIx64 ", %u) is beyond the device!", kName,
                range.first, range.blocks);
      SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscLbaOutOfRange, 0);
      return;
    }
    if (limits.max_lba_count != 0 && range.blocks > limits.max_lba_count) {
      LogAlways("%s: Unmap: %u blocks, more than %u!", kName, range.blocks, limits.max_lba_count);
      SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, kAscInvalidFieldInParameterList,
                              0);
      return;
    }
    if (range.blocks == 0) continue;
    LogDetail("%s: SCSIOP_UNMAP - Offset: 0x%" PRIx64 ", Length: %u\n", kName, range.first,
              range.blocks);
    ranges.push_back(range);
    span_first = std::min(span_first, range.first);
    span_end = std::max(span_end, range.first + range.blocks);
  }
  if (ranges.empty()) {
    LogDetail("%s: Unmap: no blocks named.", kName);
    command->m_ScsiStatus = ssc::kScsiGood;
    command->m_RequestStatus = ssc::kRequestSuccess;
    return;
  }
  // One barrier entry over the stretch from the first range to the last.
  m_BlocksBarrier.EnterBarrier(command, span_first,
                               static_cast<uint32_t>(std::min<uint64_t>(span_end - span_first, UINT32_MAX)),
                               false, false);
  auto barrier = ScopeGuard([this, command] { m_BlocksBarrier.LeaveBarrier(command); });
  // An UNMAP is ordered among overlapping writes as a write is, on this node and the partners:
  // each descriptor's range, not the stretch between them, whose blocks it leaves alone (an
  // earlier write there, reaching a partner after the UNMAP, must still be written).
  const uint32_t stamp = m_WriteOrder.EnterLocal(command, WriteOrigin(), ranges).clock;
  auto ordered = ScopeGuard([this, command] { m_WriteOrder.Finish(command); });
  m_WriteOrder.AwaitEarlier(command);
  bool carried_out = false;
  if (local) {
    if (m_StorageDevice.ForwardSscCommand(command, nullptr, nullptr) != 0) {
      SscPort_BuildErrorSense(command, ssc::kSenseIllegalRequest, 0, 0);
      return;
    }
    carried_out = command->m_ScsiStatus == ssc::kScsiGood;
    if (carried_out) {
      for (const WriteOrder::Range& range : ranges) TrackUnmap_i(range.first, range.blocks);
    }
  }
  m_WriteOrder.Finish(command);
  bool asked = local;
  std::vector<std::pair<CHAPartnerNode*, bool>> missed;  // the partner, and whether it refused
  for (CHAPartnerNode* partner : partners) {
    // Only a partner known to have no unmap is passed over: one whose link has just come up
    // and whose parameters are not read yet is asked all the same (a refusal marks the range
    // for it), or it would keep the blocks the client was told are gone.
    const PartnerScsiParams params = partner->GetScsiParams();
    if (params.valid != 0 && !NodeUnmaps(params)) continue;
    // The partner's state is read, and the UNMAP sent, under its start-of-synchronisation
    // guard, as a write's: no run starts between them.
    MRSW_Lock& guard = partner->GetStartSynchronizationGuard();
    guard.enter_reader();
    auto leave = ScopeGuard([&guard] { guard.release_reader(); });
    const uint32_t state = partner->GetSyncStatus();
    // A partner being synchronised gets the UNMAP from its synchroniser alone, which passes it
    // on under its block barrier, so that a copy read before the UNMAP lands there before it.
    // Nothing is marked for it here: nothing copies from this node's bitmap during that run.
    if (state == HA_SYNC_STATUS_SYNCHRONIZING && !partner->GetIsSynchronizingByCurrent()) {
      continue;
    }
    // A partner out of step, or one this node's run lets no client write through to yet, gets
    // the ranges marked, as a write's blocks: sent, it could land before a copy read before it
    // (another node may have begun synchronising a partner this node still counts out).
    if (state == HA_SYNC_STATUS_NOT_SYNCHRONIZED ||
        (state == HA_SYNC_STATUS_SYNCHRONIZING &&
         !partner->GetIsClientWriteRetransmissionAllowed())) {
      for (const WriteOrder::Range& range : ranges) {
        partner->MarkSyncStorageRegion(range.first, range.blocks);
      }
      continue;
    }
    uint8_t status = 0;
    uint8_t sense[ssc::kFixedSenseLength] = {};
    if (partner->SendForwardClientDataOutCommand(command, &status, sense, stamp) != 0) {
      missed.emplace_back(partner, false);
      continue;
    }
    asked = true;
    if (status == ssc::kScsiGood) {
      command->m_ScsiStatus = ssc::kScsiGood;
      command->m_RequestStatus = ssc::kRequestSuccess;
      carried_out = true;
    } else {
      missed.emplace_back(partner, true);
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
  // must get the range with its next synchronisation, as after a missed write; one still in
  // step is decided about first, as after a write (answered GOOD before, it served the old
  // data as in step until something else gave it up).
  for (const auto& [partner, refused] : missed) {
    for (const WriteOrder::Range& range : ranges) {
      LogAlways("%s: Unmap failed on the partner '%s'; the range (0x%" PRIx64 ", %u) is marked for it.",
                kName, partner->Name(), range.first, range.blocks);
    }
    if (partner->GetSyncStatus() == HA_SYNC_STATUS_NOT_SYNCHRONIZED) {
      for (const WriteOrder::Range& range : ranges) {
        partner->MarkSyncStorageRegion(range.first, range.blocks);
      }
    } else if (!SettleMissedWrite(partner, refused, ranges)) {
      SscPort_BuildErrorSense(command, ssc::kSenseAbortedCommand, kAscNotReady, 0);
    }
  }
}

}  // namespace duplane
