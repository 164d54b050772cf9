// The size a partner's resize gave this node, passed on to the other storage partners in step
// once that partner has gone. The node a resize is asked at sends it to every node in turn and
// grows itself last: stopped half-way (killed, its host gone), it would leave the nodes it
// reached at the new size and the others at the old one, all in step and serving two sizes until
// the first write into the grown part failed somewhere. So a node a partner's resize grew keeps
// the size, and when that partner is given up or loses every synchronisation link to it, passes
// the size on: a partner at the size already takes it as done, one it grows is at the mirror's
// size, and one it does not grow is taken out of the mirror with the grown part marked for it, as
// the asker would have taken it out. While the asker lives it ends its resize itself (passed on
// at once, the size reached the asker's partners before the asker did, and one without room
// answered the asker as out of the mirror rather than as a disk without room).
#include <cinttypes>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr char kName[] = "CHADevice::PassOnResize";

struct ResizePassOn {
  CHADevice* device;
  std::string asker;
  uint64_t size;
  uint64_t old_sectors;
};

}  // namespace

void CHADevice::NoteResizeByPartner(const std::string& asker, uint64_t size, uint64_t old_size) {
  const uint32_t block_size = StorageBlockSize();
  if (block_size == 0) return;
  LogAlways("%s: The resize to %" PRIu64 " bytes that '%s' asked grew this node.", kName, size,
            asker.c_str());
  std::lock_guard hold(resize_by_partner_lock_);
  resize_by_partner_ = ResizeByPartner{asker, size, old_size / block_size};
}

void CHADevice::PassOnResizeOfGonePartner(CHAPartnerNode* gone) {
  ResizeByPartner kept;
  {
    std::lock_guard hold(resize_by_partner_lock_);
    if (resize_by_partner_.asker.empty() || resize_by_partner_.asker != gone->Name()) return;
    kept = std::move(resize_by_partner_);
    resize_by_partner_ = ResizeByPartner{};
  }
  if (GetDeviceClosingFlag()) return;
  LogAlways("%s: '%s', whose resize to %" PRIu64 " bytes grew this node, has gone: the size is "
            "passed on to the other partners in step.",
            kName, kept.asker.c_str(), kept.size);
  auto* pass = new ResizePassOn{this, std::move(kept.asker), kept.size, kept.old_sectors};
  resize_pass_ons_.Handing();
  const uint32_t handed = HandToServiceThread(&CHADevice::PassOnResizeDispatch, pass);
  if (handed == 0) return;
  LogAlways("%s: The resize could not be passed on (error code %u).", kName, handed);
  delete pass;
  resize_pass_ons_.Done();
}

uint32_t CHADevice::PassOnResizeDispatch(void* context) {
  const std::unique_ptr<ResizePassOn> pass(static_cast<ResizePassOn*>(context));
  pass->device->PassOnResize_i(ResizeByPartner{pass->asker, pass->size, pass->old_sectors});
  pass->device->resize_pass_ons_.Done();  // the device may go from here on
  return 0;
}

void CHADevice::PassOnResize_i(const ResizeByPartner& resize) {
  if (GetDeviceClosingFlag() || get_sync_status() != HA_SYNC_STATUS_SYNCHRONIZED) return;
  const std::string& asker = resize.asker;
  const uint64_t size = resize.size;
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  ResizeOutcome outcome;
  outcome.old_sectors = resize.old_sectors;
  outcome.local_grown = true;
  // Back by now, the asker may have grown itself: it is told of a partner left behind as one
  // that grew (one that did not marks nothing, and takes that partner's state at its return).
  if (CHAPartnerNode* from = PartnerNamed(asker)) outcome.grown.push_back(from);
  std::vector<CHAPartnerNode*> partners, missed;
  GetPartnerNodes(&partners, kNodesWithStorage);
  for (CHAPartnerNode* partner : partners) {
    if (partner->Name() == asker) continue;
    // A synchronous partner out of step follows the size when it comes back (its partners'
    // copies past its end are refused until it has it); a replica is never in step.
    if (partner->GetNodeType() == SYNCH_MIRROR &&
        partner->GetSyncStatus() != HA_SYNC_STATUS_SYNCHRONIZED) {
      continue;
    }
    const uint32_t status = partner->Resize(size);
    if (status == os::kErrorSuccess) {
      outcome.grown.push_back(partner);
      continue;
    }
    // Refused as smaller than its own: a larger resize asked meanwhile grew it, and brings every
    // node there.
    if (status == os::kErrorInvalidParameter) continue;
    if (outcome.failure == os::kErrorSuccess) outcome.failure = status;
    missed.push_back(partner);
  }
  for (CHAPartnerNode* partner : missed) TakeOutUnresizedPartner(partner, outcome);
}

}  // namespace duplane
