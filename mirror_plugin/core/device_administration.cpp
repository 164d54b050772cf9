// The device's small administration services: the failover configuration type told to every
// partner, the auto-synchronisation priority, and new synchronous snapshot ids.
#include <algorithm>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/snapshot_information.h"
#include "mirror_plugin/core/sync_snapshot_id.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/crypto.h"
#include "platform/os/error.h"

namespace duplane {

uint32_t DrawSyncSnapshotId(const std::function<bool(uint32_t*)>& random,
                            const std::vector<uint32_t>& taken) {
  uint32_t id = 0;
  do {
    if (!random(&id)) return 0;
  } while (id == 0 || id == 0xFFFFFFFFu ||
           std::find(taken.begin(), taken.end(), id) != taken.end());
  return id;
}

uint32_t CHADevice::SetFailoverConfigType(uint32_t type) {
  static const char kName[] = "CHADevice::SetFailoverConfigType";
  FunctionTracer trace(kName);
  if (type > HA_FAILOVER_NODE_MAJORITY) {
    LogAlways("%s: Unsupported failover configuration type(%u)!", kName, type);
    return os::kErrorUnsupportedType;
  }
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  const uint32_t old_type = failover_type_.load();
  std::vector<CHAPartnerNode*> told;
  for (CHAPartnerNode* partner : m_PartnerNodes) {
    if ((partner->GetNodeType() & (SYNCH_MIRROR | ASYNCH_REPLICA | HEARTBEAT_NODE)) == 0) continue;
    const uint32_t sent = partner->SendSetFailoverConfTypeCommand(static_cast<uint8_t>(type));
    if (sent == os::kErrorSuccess) {
      told.push_back(partner);
      continue;
    }
    LogAlways("%s: SendSetFailoverConfTypeCommand() failed, error code 0x%x!", kName, sent);
    // The partners already told go back, so that the mirror keeps one failover mode.
    for (CHAPartnerNode* back : told) {
      if (back->SendSetFailoverConfTypeCommand(static_cast<uint8_t>(old_type)) !=
          os::kErrorSuccess) {
        LogAlways("%s: Partner '%s' could not be set back to failover type %u!", kName,
                  back->Name(), old_type);
      }
    }
    return os::kErrorFunctionFailed;
  }
  // The header keeps the type for the next start where the device has one.
  if (!header_) {
    failover_type_ = type;
    return os::kErrorSuccess;
  }
  return WriteLocalParameter("failover_conf", type, &failover_type_);
}

void CHADevice::SetAutoSyncPriority(uint32_t priority) {
  LogAlways("%s: Params(p_ulPriority = %u) ENTERed", "CHADevice::SetAutoSyncPriority", priority);
}

uint32_t CHADevice::GetNextSyncSnapshotId() {
  static const char kName[] = "CHADevice::GetNextSyncSnapshotId";
  std::vector<SnapshotInformation> snapshots;
  if (const uint32_t listed = GetSnapshots_i(&snapshots); listed != os::kErrorSuccess) {
    LogAlways("%s: GetSnapshots_i() failed, error code 0x%x!", kName, listed);
    return 0;
  }
  std::vector<uint32_t> taken;
  for (const SnapshotInformation& snapshot : snapshots) taken.push_back(snapshot.sync_id);
  const uint32_t id = DrawSyncSnapshotId(
      [](uint32_t* value) { return os::RandomBytes(value, sizeof *value); }, taken);
  if (id == 0) {
    LogAlways("%s: EXITing with failure, RtlGenRandom() failed!", kName);
    return 0;
  }
  LogDetail("%s: ulNextSnapshotId = 0x%x", kName, id);
  return id;
}

uint32_t CHADevice::GetSnapshots_i(std::vector<SnapshotInformation>* out) {
  // The storage's snapshots come with the storage snapshots; none exist before.
  out->clear();
  return os::kErrorSuccess;
}

}  // namespace duplane
