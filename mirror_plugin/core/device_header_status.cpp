// Each node's synchronised / not synchronised verdict in the device header, so that after a
// restart a node knows which copies were valid when it stopped. The partner list is taken
// before the header's lock, the order every other holder of both keeps.
#include <cerrno>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/runtime/service_log.h"

namespace duplane {
namespace {

constexpr char kUpdate[] = "CHADevice::UpdateHdrStatus";
constexpr char kSyncStatusItem[] = "sync_status";
constexpr int32_t kHeaderSync = 1;
constexpr int32_t kHeaderNotSync = 0;

}  // namespace

void CHADevice::UpdateHdrStatus(CHAPartnerNode* partner, uint32_t status, bool force,
                                bool deferred) {
  if (!header_) return;
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reader(&partner_lock);
  // Asked before the header's lock: it reads the partner list.
  const bool synchronized_partner =
      node_type_ != SYNCH_MIRROR && partner != nullptr && IsExistSynchronizedPartner();
  CountingCriticalSectionGuard hold(&header_->lock());
  const char* name = partner != nullptr ? partner->Name() : kLocalNodeName;
  HeaderNodeRef node = header_->GetNamedNode(name, deferred);
  if (node.empty()) {
    LogAlways("%s: Unable to retrieve the %s node descriptor from the header (%d).", kUpdate, name,
              errno);
    return;
  }
  const bool effective_force = force || status == 1;
  if (partner != nullptr && partner->GetNodeType() == ASYNCH_REPLICA) {
    if (node.GetChild(kSyncStatusItem).GetInt32() != kHeaderNotSync) {
      LogAssertFailed("HADevice", __LINE__,
                      "static_cast<int>(node[HDR_PRM_SYNCSTAT]) == NOT_SYNC");
    }
    return;
  }
  bool write = false;
  switch (node_type_) {
    case SYNCH_MIRROR:
      // A node that is not synchronized itself may only record SYNC values.
      write = effective_force || sync_status_.load() == HA_SYNC_STATUS_SYNCHRONIZED;
      break;
    case ASYNCH_REPLICA:
    case HEARTBEAT_NODE:
    case WITNESS_NODE:
      if (partner == nullptr) {
        if (node.GetChild(kSyncStatusItem).GetInt32() != kHeaderSync) {
          LogAssertFailed("HADevice", __LINE__,
                          "static_cast<int>(node[HDR_PRM_SYNCSTAT]) == SYNC");
        }
        return;
      }
      write = effective_force || synchronized_partner;
      break;
    default:
      LogAlways("%s: Unable to set the %s node status. This kind of nodes is not supported yet "
                "(%d).",
                kUpdate, name, static_cast<int>(node_type_));
      return;
  }
  if (write &&
      node.GetOrAddChild(kSyncStatusItem).SetCount(status == 1 ? kHeaderSync : kHeaderNotSync) !=
          0) {
    LogAlways("%s: Unable to write the %s node status into the header (%d).", kUpdate, name,
              errno);
  }
}

void CHADevice::UpdateHdrStatuses() {
  if (!header_) return;
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reader(&partner_lock);
  CountingCriticalSectionGuard hold(&header_->lock());
  UpdateHdrStatus(nullptr, sync_status_.load() == HA_SYNC_STATUS_SYNCHRONIZED ? 1 : 0, true,
                  true);
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    UpdateHdrStatus(partner, partner->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED ? 1 : 0, true,
                    true);
  }
  if (header_->Save() == -1) {
    LogAlways("%s: Unable to update synchronization statuses for node %s. Write attempt failed.",
              "CHADevice::UpdateHdrStatuses", own_target_name_.c_str());
  }
}

}  // namespace duplane
