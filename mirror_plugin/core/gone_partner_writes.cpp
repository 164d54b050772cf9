// The writes a partner had in flight when it went. A client write of a partner reaches each of
// the other nodes on a link of its own, so a partner killed (or cut off) in the middle of one may
// have left it with one node and not with another: both count themselves in step, neither knows
// what the other holds, and nobody marks the range (the node that would have decided about it
// is gone). So once this node gives such a partner up, or loses every synchronisation link to
// it, it passes its own copy of every range of that partner's writes its write order still holds
// on to each partner in step, under the write's stamp and as the gone partner's write: a partner
// that took the write writes the same bytes again, one that missed it takes it in its place in
// the order (later writes keep the blocks they took there), and the survivors hold one copy.
// The copy is read at the time of passing, under the block barrier, so it holds whatever later
// writes have landed here as well; the receiver leaves out what later writes took, so a copy
// older than one of them never overwrites it. A partner out of step has the range marked
// instead, for its synchronisation to copy. However long the write, it is passed on a piece at
// a time, and a piece that reads as zeros (what an UNMAP leaves) goes as an UNMAP of the piece
// under the same stamp to a partner that unmaps: the partner's image stays as thin as this
// one's, and the link carries no data for it.
#include <algorithm>
#include <cinttypes>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mirror_plugin/commands/client_partner_params.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/filters/unmap_list.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_wire.h"
#include "mirror_plugin/runtime/internal_scsi_command.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/storage_service/plugin_api/command_status.h"

namespace duplane {
namespace {

constexpr char kName[] = "CHADevice::PassOnWritesOfGonePartner";
// What one partner write of the passing on carries at most.
constexpr uint32_t kGonePartnerPieceBytes = 1u << 20;
constexpr uint8_t kUnmapOpcode = 0x42;
constexpr uint8_t kUnmapCdbLength = 10;

struct GonePartnerWrites {
  CHADevice* device;
  std::string partner;
  std::vector<WriteOrder::Entered> writes;
};

// An UNMAP of `piece` on `lun`, as a client's UNMAP of one block descriptor reaches a partner.
bool MakeUnmapOf(const WriteOrder::Range& piece, uint16_t lun, CInternalScsiCommand* unmap) {
  const uint32_t bytes = UnmapListBytes(1);
  if (!unmap->AttachDataBuffer(bytes)) return false;
  ssc::LUMIVANE_SCSI_COMMAND& record = unmap->record();
  record.m_Function = ssc::kFunctionExecute;
  record.m_Lun = static_cast<uint8_t>(lun);
  record.CdbLength = kUnmapCdbLength;
  record.m_Cdb[0] = kUnmapOpcode;
  PutBigEndian(record.m_Cdb + 7, bytes, 2);
  record.m_DirectionFlags = ssc::kDataOut;
  record.m_DataTransferLength = bytes;
  PutUnmapList(static_cast<uint8_t*>(unmap->buffer().used()), &piece, 1);
  return true;
}

bool AllZeros(const std::vector<uint8_t>& data) {
  return std::all_of(data.begin(), data.end(), [](uint8_t byte) { return byte == 0; });
}

}  // namespace

void CHADevice::PassOnWritesOfGonePartner(CHAPartnerNode* gone) {
  if (GetDeviceClosingFlag() || gone->GetNodeType() != SYNCH_MIRROR || !get_is_node_active()) {
    return;
  }
  std::vector<WriteOrder::Entered> writes = m_WriteOrder.EnteredOf(WriteOrder::OriginOf(gone->Name()));
  if (writes.empty()) return;
  auto* pass = new GonePartnerWrites{this, gone->Name(), std::move(writes)};
  gone_partner_writes_.Handing();
  const uint32_t handed = HandToServiceThread(&CHADevice::PassOnWritesOfGonePartnerDispatch, pass);
  if (handed == 0) return;
  LogAlways("%s: The %zu ranges of the writes of the partner '%s' could not be passed on to the "
            "partners in step (error code %u).",
            kName, pass->writes.size(), pass->partner.c_str(), handed);
  delete pass;
  gone_partner_writes_.Done();
}

uint32_t CHADevice::PassOnWritesOfGonePartnerDispatch(void* context) {
  const std::unique_ptr<GonePartnerWrites> pass(static_cast<GonePartnerWrites*>(context));
  CHADevice* device = pass->device;
  LogAlways("%s: The partner '%s' has gone: the %zu ranges of its last writes this node holds "
            "are passed on to the partners in step.",
            kName, pass->partner.c_str(), pass->writes.size());
  bool passed = true;
  for (const WriteOrder::Entered& write : pass->writes) {
    passed = device->PassOnWriteOfGonePartner(pass->partner, write);
    if (!passed) break;
  }
  LogAlways("%s: The last writes of the partner '%s' %s.", kName, pass->partner.c_str(),
            passed ? "are passed on" : "are not all passed on: this node went out of the mirror, "
                                      "or the device or the partner went");
  device->gone_partner_writes_.Done();  // the device may go from here on
  return 0;
}

bool CHADevice::PassOnWriteOfGonePartner(const std::string& gone_name,
                                         const WriteOrder::Entered& write) {
  const WriteOrder::Range& range = write.range;
  const uint32_t block_size = StorageBlockSize();
  if (block_size == 0) return true;
  // Passed on piece by piece, each under the write's stamp (a piece is a range of the write),
  // so that no length holds more memory than a piece: left out, a long write that one survivor
  // took and another missed would stay on the one alone, both in step.
  const uint32_t step = std::max<uint32_t>(1, kGonePartnerPieceBytes / block_size);
  for (uint64_t first = range.first; first < range.first + range.blocks; first += step) {
    const uint32_t blocks =
        static_cast<uint32_t>(std::min<uint64_t>(step, range.first + range.blocks - first));
    if (!PassOnPieceOfGonePartner(gone_name, write.stamp, {first, blocks})) return false;
  }
  return true;
}

bool CHADevice::PassOnPieceOfGonePartner(const std::string& gone_name, const WriteOrder::Stamp& stamp,
                                         const WriteOrder::Range& piece) {
  if (GetDeviceClosingFlag() || !get_is_node_active()) return false;
  const uint32_t block_size = StorageBlockSize();
  const uint32_t bytes = piece.blocks * block_size;
  std::vector<uint8_t> data(bytes);
  uint8_t status = ssc::kScsiGood;
  uint8_t sense[ssc::kFixedSenseLength] = {};
  // Under the barrier no write of these blocks is half done here.
  m_BlocksBarrier.EnterBarrier(data.data(), piece.first, piece.blocks, false, false);
  const uint32_t read = m_StorageDevice.SendReadWriteSscCommand(
      piece.first, piece.blocks, block_size, data.data(), bytes, &status, sense, false);
  m_BlocksBarrier.LeaveBarrier(data.data());
  if (read != 0 || status != ssc::kScsiGood) {
    LogAlways("%s: The range (%" PRIu64 ", %u) could not be read (error code %u, SCSI status %u).",
              kName, piece.first, piece.blocks, read, static_cast<uint32_t>(status));
    return true;
  }
  // A piece of zeros is passed on as an UNMAP where the partner unmaps, else as its data.
  CInternalScsiCommand unmap;
  const bool zeros = AllZeros(data) && MakeUnmapOf(piece, lun(), &unmap);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CHAPartnerNode* gone = PartnerNamed(gone_name);
  if (gone == nullptr) return false;  // removed meanwhile
  const uint8_t origin = PassedOnOrigin(gone->GetPriority());
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, SYNCH_MIRROR);
  for (CHAPartnerNode* partner : partners) {
    // A partner of an older version would take the write as this node's own.
    if (partner == gone || origin == 0 ||
        partner->GetPartnerNodeVersion() < kPassedOnOriginPartnerVersion) {
      continue;
    }
    // Only where the partner's own limits take the piece in one descriptor.
    const PartnerScsiParams params = partner->GetScsiParams();
    const bool as_unmap = zeros && params.valid != 0 && NodeUnmaps(params) &&
                          (params.max_unmap_lba_count == 0 || params.max_unmap_lba_count >= piece.blocks);
    MRSW_Lock& guard = partner->GetStartSynchronizationGuard();
    guard.enter_reader();
    if (partner->GetSyncStatus() != HA_SYNC_STATUS_SYNCHRONIZED) {
      // Out of step, it gets this node's data from its synchronisation, but a fast one copies
      // only what is marked, and nothing here marked these writes: a partner that left the
      // mirror by its own decision while the gone node's writes were on their way, then was
      // synchronised from this node, came back in step without them while every node counted
      // it in step. Marked under the guard, a run under way sees them before it ends.
      partner->MarkSyncStorageRegion(piece.first, piece.blocks);
      guard.release_reader();
      continue;
    }
    uint64_t first = piece.first;
    uint8_t answer = 0;
    uint8_t answer_sense[ssc::kFixedSenseLength] = {};
    const uint32_t sent =
        as_unmap ? partner->SendForwardClientDataOutCommand(&unmap.record(), &answer, answer_sense,
                                                            UnmapParameter(stamp.clock, origin))
                 : partner->SendSyncCustomWriteScsiCommand(
                       &first, piece.blocks, data.data(), bytes,
                       kPartnerWriteSynchronized | uint32_t{origin} << kPartnerWriteOriginShift,
                       &answer, answer_sense, stamp.clock);
    guard.release_reader();
    if (sent == 0 && answer == ssc::kScsiGood) continue;
    LogAlways("%s: The range (%" PRIu64 ", %u) of a write of '%s' could not be passed on to the "
              "partner '%s'; it is decided about as after a write it missed in step.",
              kName, piece.first, piece.blocks, gone_name.c_str(), partner->Name());
    // Counted in step here, it may serve the range without the write this node holds.
    if (!SettleMissedWrite(partner, sent == 0, {piece})) return false;
  }
  return true;
}

}  // namespace duplane
