// The receivers that work on this node's data for a partner: a client's data-out command that
// the partner passes on (such as UNMAP) executed on the storage, an UNMAP then passed on to the
// partner this node synchronises, and the digest of a block range with which a full-hash
// synchronisation compares the nodes. Every count and length the partner sends is checked
// against its data and the device before anything is read or written.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "mirror_plugin/commands/client_partner_params.h"
#include "mirror_plugin/commands/receiver_fields.h"
#include "mirror_plugin/commands/receiver_regions.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/filters/unmap_list.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/internal_scsi_command.h"
#include "mirror_plugin/runtime/scope_guard.h"
#include "mirror_plugin/runtime/scsi_sense.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/crypto.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

constexpr uint8_t kUnmapOpcode = 0x42;

// The ranges of the block descriptors that the UNMAP's list holds whole (its parameter list
// length within the data sent), as its node read them: none of no blocks.
std::vector<WriteOrder::Range> UnmapRanges(const ssc::LUMIVANE_SCSI_COMMAND& unmap,
                                           const uint8_t* list) {
  std::vector<WriteOrder::Range> ranges;
  const uint32_t length = std::min(static_cast<uint32_t>(BigEndian(unmap.m_Cdb + 7, 2)),
                                   ssc::TransferLength(unmap));
  if (list == nullptr || length < kUnmapHeaderBytes) return ranges;
  const uint32_t descriptors =
      std::min<uint32_t>(static_cast<uint32_t>(BigEndian(list + 2, 2)), length - kUnmapHeaderBytes) /
      kUnmapDescriptorBytes;
  for (uint32_t i = 0; i < descriptors; ++i) {
    const uint8_t* descriptor = list + kUnmapHeaderBytes + i * kUnmapDescriptorBytes;
    const WriteOrder::Range range{BigEndian(descriptor, 8),
                                  static_cast<uint32_t>(BigEndian(descriptor + 8, 4))};
    if (range.blocks != 0) ranges.push_back(range);
  }
  return ranges;
}

}  // namespace

bool CHADevice::ForwardInWriteOrder(const std::string& sender, uint64_t parameter,
                                    CInternalScsiCommand* forwarded) {
  ssc::LUMIVANE_SCSI_COMMAND& record = forwarded->record();
  auto* list = static_cast<uint8_t*>(forwarded->buffer().used());
  const std::vector<WriteOrder::Range> ranges = record.m_Cdb[0] == kUnmapOpcode
                                                     ? UnmapRanges(record, list)
                                                     : std::vector<WriteOrder::Range>{};
  // What this node unmapped reaches its replica as the zeros it reads as from then on.
  const auto journal = [this](const WriteOrder::Range& range) {
    if (node_type() == SYNCH_MIRROR) TrackUnmap_i(range.first, range.blocks);
  };
  const UnmapStamp stamped = ReadUnmapParameter(parameter);
  const uint32_t stamp = stamped.stamp;
  // Only a stamped UNMAP is ordered; other forwarded commands write nothing of the client's.
  if (stamp == 0 || ranges.empty()) {
    if (m_StorageDevice.ForwardSscCommand(&record, nullptr, nullptr) != 0) return false;
    if (record.m_ScsiStatus == ssc::kScsiGood) std::for_each(ranges.begin(), ranges.end(), journal);
    return true;
  }
  // The barrier entry, over the stretch of the ranges as the client's node holds it, lasts
  // until the UNMAP is passed on: a copy a synchronisation read of these blocks before the
  // UNMAP lands at its partner before the UNMAP does, and one read after it reads zeros.
  uint64_t span_first = UINT64_MAX, span_end = 0;
  for (const WriteOrder::Range& range : ranges) {
    span_first = std::min(span_first, range.first);
    span_end = std::max(span_end, range.first + range.blocks);
  }
  m_BlocksBarrier.EnterBarrier(
      forwarded, span_first,
      static_cast<uint32_t>(std::min<uint64_t>(span_end - span_first, UINT32_MAX)), false, false);
  auto barrier = ScopeGuard([this, forwarded] { m_BlocksBarrier.LeaveBarrier(forwarded); });
  const std::vector<WriteOrder::Range> pieces = m_WriteOrder.Enter(
      forwarded, WriteOrder::Stamp{stamp, OriginOfPartnerWrite(sender, stamped.origin)}, ranges,
      stamped.origin != 0);
  auto ordered = ScopeGuard([this, forwarded] { m_WriteOrder.Finish(forwarded); });
  m_WriteOrder.AwaitEarlier(forwarded);
  record.m_ScsiStatus = ssc::kScsiGood;
  // Later writes keep the blocks they took: the rest, the pieces, is unmapped in lists of as many
  // descriptors as the partner's list held (what the storage takes in one UNMAP, and what the
  // buffer holds), so that the storage frees and flushes a whole list at once rather than a piece
  // at a time.
  const size_t per_list = ranges.size();
  for (size_t done = 0; done < pieces.size(); done += per_list) {
    const size_t count = std::min(per_list, pieces.size() - done);
    PutUnmapList(list, pieces.data() + done, count);
    if (m_StorageDevice.ForwardSscCommand(&record, nullptr, nullptr) != 0) return false;
    if (record.m_ScsiStatus != ssc::kScsiGood) return true;
    std::for_each(pieces.begin() + done, pieces.begin() + done + count, journal);
  }
  m_WriteOrder.Finish(forwarded);
  // Passed on whole, under its stamp: the partner leaves out what later writes took there.
  PutUnmapList(list, ranges.data(), ranges.size());
  if (!PassOnForwardedUnmap(sender, record, stamp, ranges)) {
    SscPort_BuildErrorSense(&record, ssc::kSenseAbortedCommand, kAscNotReady, 0);
  }
  return true;
}

bool CHADevice::PassOnForwardedUnmap(const std::string& sender,
                                     const ssc::LUMIVANE_SCSI_COMMAND& unmap, uint32_t stamp,
                                     const std::vector<WriteOrder::Range>& ranges) {
  static const char kName[] = "CHADevice::PassOnForwardedUnmap";
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, SYNCH_MIRROR);
  const auto named = std::find_if(partners.begin(), partners.end(), [&](CHAPartnerNode* partner) {
    return sender == partner->Name();
  });
  CHAPartnerNode* const from = named == partners.end() ? nullptr : *named;
  // Passed here by this node's synchroniser, it may have missed the others as a write may.
  if (GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZING) {
    for (const WriteOrder::Range& range : ranges) {
      MarkSynchronizersWrite(from, range.first, range.blocks);
    }
  }
  const auto mark = [&ranges](CHAPartnerNode* partner) {
    for (const WriteOrder::Range& range : ranges) {
      partner->MarkSyncStorageRegion(range.first, range.blocks);
    }
  };
  for (CHAPartnerNode* partner : partners) {
    MRSW_Lock& guard = partner->GetStartSynchronizationGuard();
    guard.enter_reader();
    const uint32_t state = partner->GetSyncStatus();
    if (partner == from) {
      MarkForOutOfStepSender(partner, state, ranges);
      guard.release_reader();
      continue;
    }
    bool pass_on = false;
    switch (state) {
      case HA_SYNC_STATUS_SYNCHRONIZED:
        // Brought in step here and not yet restored (or just so), the partner may still count
        // as being synchronised at the client's node, which then left it out; an UNMAP that
        // reaches it twice unmaps twice.
        pass_on = partner->TakesOthersWritesFromHere(2'000ull * GetIScsiCmdSendTimeout());
        break;
      case HA_SYNC_STATUS_SYNCHRONIZING:
        if (!partner->GetIsSynchronizingByCurrent()) break;
        // A run that lets no client write through copies the marks once its search reaches them.
        if (partner->GetIsClientWriteRetransmissionAllowed()) {
          pass_on = true;
        } else {
          mark(partner);
        }
        break;
      case HA_SYNC_STATUS_NOT_SYNCHRONIZED:
        mark(partner);
        break;
      default:
        break;
    }
    // A partner known to have no unmap is passed over, as the client's node passes it over.
    const PartnerScsiParams params = partner->GetScsiParams();
    if (params.valid != 0 && !NodeUnmaps(params)) pass_on = false;
    bool go_on = true;
    bool settle = false, refused = false;
    if (pass_on) {
      uint8_t status = 0;
      uint8_t sense[ssc::kFixedSenseLength] = {};
      // Under its stamp and the name of the node it entered by, as a passed-on write goes.
      const uint8_t origin = partner->GetPartnerNodeVersion() >= kPassedOnOriginPartnerVersion &&
                                     from != nullptr
                                 ? PassedOnOrigin(from->GetPriority())
                                 : 0;
      const uint32_t sent = partner->SendForwardClientDataOutCommand(&unmap, &status, sense,
                                                                     UnmapParameter(stamp, origin));
      const bool in_step = state == HA_SYNC_STATUS_SYNCHRONIZED;
      if (sent != 0 || status != ssc::kScsiGood) {
        LogAlways("%s: The UNMAP could not be passed on to the partner '%s'; %s", kName,
                  partner->Name(),
                  in_step ? "it is decided about as after an UNMAP it missed in step."
                          : "its synchronisation is cancelled and the ranges are marked for it.");
        if (in_step) {
          // Counted in step here, it would serve the ranges' old data as in step.
          settle = true;
          refused = sent == 0;
        } else {
          partner->CancelSynchronization(false);
          for (const WriteOrder::Range& range : ranges) {
            go_on = RecordMissedWrite(partner, from, range.first, range.blocks) && go_on;
          }
        }
      }
    }
    guard.release_reader();
    if (settle) go_on = SettleMissedWrite(partner, refused, ranges);
    if (!go_on) return false;
  }
  return true;
}

uint32_t CHADevice::OnScsiOp_CustomControl_ForwardClientScsi(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_ForwardClientScsi";
  FunctionTracer trace(kName);
  namespace field = forwarded_command;
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  const uint32_t length = receiver::Length(*command);
  if (length < field::kHeader) {
    LogAlways("%s: m_DataTransferLength (%d) can't less than %d!", kName, static_cast<int>(length),
              static_cast<int>(field::kHeader));
    return kPartnerResultBadLength;
  }
  const uint8_t* request = receiver::Data(*command);
  const uint8_t cdb_length = request[field::kCdbLength];
  const uint32_t data_length = static_cast<uint32_t>(LittleEndian(request + field::kDataLength, 4));
  // The partner's lengths must lie within what it sent.
  if (cdb_length > kMaxCdbLength) return kPartnerResultInvalidParameter;
  if (uint64_t{data_length} + field::kHeader > length) return kPartnerResultBadLength;
  CInternalScsiCommand forwarded;
  ssc::LUMIVANE_SCSI_COMMAND& record = forwarded.record();
  record.m_Function = ssc::kFunctionExecute;
  record.m_Lun = request[field::kLun];
  record.CdbLength = cdb_length;
  std::memcpy(record.m_Cdb, request + field::kCdb, cdb_length);
  forwarded.UseOwnSenseArea();
  if (data_length != 0) {
    if (!forwarded.AttachDataBuffer(data_length)) {
      LogAlways("%s: Unable to allocate a data memory buffer to execute the request.", kName);
      return kPartnerResultFailed;
    }
    std::memcpy(forwarded.buffer().used(), request + field::kHeader, data_length);
    record.m_DirectionFlags = ssc::kDataOut;
  }
  record.m_DataTransferLength = data_length;
  if (!ForwardInWriteOrder(receiver::SenderName(*command), receiver::CdbField(*command, 6, 8),
                           &forwarded)) {
    return kPartnerResultFailed;
  }
  if (record.m_ScsiStatus != ssc::kScsiGood) {
    const uint8_t* sense = forwarded.sense();
    SscPort_BuildErrorSense(command, sense[2] & 0x0F, sense[12], sense[13]);
    return receiver::kSetStatus;
  }
  return kPartnerResultSuccess;
}

uint32_t CHADevice::OnScsiOp_CustomControl_CalcMD5Hash(ssc::LUMIVANE_SCSI_COMMAND* command) {
  static const char kName[] = "CHADevice::OnScsiOp_CustomControl_CalcMD5Hash";
  FunctionTracer trace(kName);
  if (receiver::Version(*command) != 1) return kPartnerResultVersionNotSupported;
  if (receiver::Length(*command) != os::kMd5Size) return kPartnerResultBadLength;
  const uint64_t first = receiver::CdbField(*command, 6, 8);
  // The count's low half is in CDB bytes 4 and 5, its high half in bytes 14 and 15.
  const uint32_t blocks = static_cast<uint32_t>(LittleEndian(command->m_Cdb + 4, 2) |
                                                LittleEndian(command->m_Cdb + 14, 2) << 16);
  const uint32_t block_size = StorageBlockSize();
  uint64_t capacity = 0;
  if (!receiver::RegionWithinStorage(m_StorageDevice, first, blocks, &capacity)) {
    LogAlways("%s: The range of %u blocks at %" PRIu64 " lies outside the %" PRIu64
              " blocks of the device!",
              kName, blocks, first, capacity);
    return kPartnerResultInvalidParameter;
  }
  // The range is read through one bounded buffer, however many bytes it holds.
  const uint64_t bytes = uint64_t{blocks} * block_size;
  const size_t step_bytes = static_cast<size_t>(
      std::min<uint64_t>(bytes, uint64_t{receiver::RegionStepBlocks(block_size)} * block_size));
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[step_bytes == 0 ? 1 : step_bytes]);
  if (!buffer) {
    LogAlways("%s: dataBuffer.allocate(%d) failed!", kName, static_cast<int>(step_bytes));
    return kPartnerResultFailed;
  }
  os::Digest digest(os::DigestKind::kMd5);
  uint32_t error = 0;
  uint8_t scsi_status = ssc::kScsiGood;
  uint8_t sense[ssc::kFixedSenseLength] = {};
  const bool read =
      receiver::ForEachRegionStep(first, blocks, block_size, [&](uint64_t lba, uint32_t count) {
        error = m_StorageDevice.SendReadWriteSscCommand(
            lba, count, block_size, buffer.get(), count * block_size, &scsi_status, sense, false);
        return error == 0 && scsi_status == ssc::kScsiGood &&
               digest.Update(buffer.get(), size_t{count} * block_size);
      });
  uint8_t* answer = receiver::Data(*command);
  std::memset(answer, 0, os::kMd5Size);
  if (!read || !digest.Final(answer)) {
    LogAlways("%s: EXITing with failure, unable to read data,(error: %d, SCSI status: %u)!", kName,
              static_cast<int>(error), static_cast<uint32_t>(scsi_status));
    return kPartnerResultFailed;
  }
  return kPartnerResultSuccess;
}

}  // namespace duplane
