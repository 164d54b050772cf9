// The change tracker's part in a whole-range synchronisation towards an asynchronous replica:
// the tracker is reset and started before the copy, so that it records every write from the
// point the replica's copy begins; a run that starts afresh first takes, on this node, the
// snapshot the replica holds last, so both sides name the same point; and a storage that keeps
// no snapshots of its own gets a seeding snapshot in the tracker once the copy is whole.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mirror_plugin/core/ha_enumerations.h"
#include "mirror_plugin/core/ha_storage_device.h"
#include "mirror_plugin/core/snapshot_information.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_node_owner.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr uint16_t kEventSeedingSnapshotFailed = 810;
// The type of the list's record that stands for the current data.
constexpr uint32_t kCurrentDataType = 0xFFFFFFFF;

std::string FieldText(const char* field, size_t width) {
  return std::string(field, strnlen(field, width));
}

}  // namespace

uint32_t CHAPartnerNode::StartReplicaTracking(const char* method, uint32_t continue_sync,
                                              bool seed) {
  if (node_type_ != ASYNCH_REPLICA || parent_ == nullptr) return os::kErrorSuccess;
  // Due before the journals go, and until the copy ends well: a stop in between must not leave
  // journals that a half-copied replica would be sent.
  parent_->MarkReplicaFullCopy(true);
  if (const uint32_t started = parent_->EnableTracking(true, true); started != 0) {
    if (seed) {
      LogAlways("%s: EXITing with failure, unable to start the tracker!", method);
    } else {
      LogAlways("%s: EXITing with failure, unable to start the tracker, error code 0x%x!", method,
                started);
    }
    return started;
  }
  if (!seed || continue_sync != 0) return os::kErrorSuccess;
  std::vector<SnapshotInformation> list;
  // An empty list (1287) asks for no snapshot.
  if (const uint32_t listed = SendGetSnapshotsListCommand(&list);
      listed != 0 && listed != os::kErrorUnidentifiedError) {
    LogAlways("%s: EXITing with failure, unable to enumerate existing snapshots (%d)!", method,
              static_cast<int>(listed));
    return listed;
  }
  if (list.empty() || list.back().type == kCurrentDataType) return os::kErrorSuccess;
  const SnapshotInformation& last = list.back();
  uint32_t sync_id = last.sync_id;
  // The replica's record is matched by its id and its time: the journal here takes both, or a
  // second passing between the two ends would leave the replica's newest snapshot unknown and
  // ask for yet another whole copy.
  const uint32_t taken_at = static_cast<uint32_t>(std::strtoul(
      FieldText(last.creation_time, sizeof last.creation_time).c_str(), nullptr, 10));
  if (const uint32_t taken = parent_->CreateSynchronousSnapshot(
          0, FieldText(last.name, sizeof last.name),
          FieldText(last.description, sizeof last.description), last.type, 0, taken_at, &sync_id,
          0, 0, 0, 0);
      taken != 0) {
    LogAlways("%s: EXITing with failure, unable to create the initial synchronisation snapshot "
              "(%d)!",
              method, static_cast<int>(taken));
    return taken;
  }
  return os::kErrorSuccess;
}

void CHAPartnerNode::TakeSeedingSnapshot(CLumivaneStorageDevice* storage) {
  auto* features = dynamic_cast<CHAStorageDevice*>(storage);
  if (node_type_ != ASYNCH_REPLICA || parent_ == nullptr || features == nullptr ||
      features->GetFeaturesInfo().bIsSnapshotSupported != 0) {
    return;
  }
  uint32_t sync_id = 0;
  if (parent_->CreateSynchronousSnapshot(
          0, "Synchronization complete",
          "Initial seeding point, automatically created by the synchronization procedure.",
          kSnapshotTypeUser, 0, 0, &sync_id, 0, 0, 1, 0) != 0) {
    parent_->ReportEventA(kEventSeedingSnapshotFailed, {parent_->TargetName(), name_});
  }
}

}  // namespace duplane
