// The device's one list of its snapshots. Over a storage that keeps snapshots they are the
// storage's; over one that does not, the changed-block tracker's sealed journals are the
// snapshots (their names and descriptions in the header's journal entries), and a synchronous
// node without a tracker shows its replicator's. Each record carries this node's bit, the mark
// of the snapshots that must stay, of the one mounted on a replica and of the one being
// replicated with its progress.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/snapshot_descriptors.h"
#include "mirror_plugin/core/snapshot_information.h"
#include "mirror_plugin/core/task_objects.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tracker/changed_block_tracker.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr char kListName[] = "CHADevice::GetSnapshots_i";
// The record that stands for the current data.
constexpr uint32_t kCurrentData = 0xFFFFFFFF;

void CopyText(char* field, size_t width, const char* text) {
  std::memset(field, 0, width);
  if (text != nullptr) std::strncpy(field, text, width - 1);
}

// The snapshot key of a journal's seal id: the internal (and sync) id and the type.
uint32_t SealWord(const journal::JournalHeader& header, size_t index) {
  uint32_t word = 0;
  std::memcpy(&word, header.seal_id + index * sizeof word, sizeof word);
  return word;
}

bool TrackerInUse(const CChangedBlockTracker* tracker, uint32_t state) {
  return tracker != nullptr && (state == 1 || state == 2);
}

}  // namespace

uint32_t CHADevice::ListTrackerSnapshots_i(std::vector<SnapshotInformation>* out) {
  const bool fixed = change_tracker->IsFrozen();
  const uint64_t point = change_tracker->frozen_time();
  std::vector<journal::JournalHeader> journals;
  const uint32_t listed =
      change_tracker->PostCommand(TrackerCommand::kListJournals, 0, &journals, false);
  if (listed != os::kErrorSuccess && listed != tracker_error::kLogNotEnoughContainers) {
    return listed;
  }
  if (listed != os::kErrorSuccess) journals.clear();
  SnapshotInformation current = NewSnapshotInformation();
  current.type = kCurrentData;
  current.sync_id = kCurrentData;
  out->push_back(current);
  // The names, descriptions and mounts are the header's; a device without one has none.
  std::unique_ptr<CountingCriticalSectionGuard> hold;
  HeaderNodeList entries;
  bool mapped_mounts = false;
  if (header_) {
    hold = std::make_unique<CountingCriticalSectionGuard>(&header_->lock());
    HeaderNodeRef replication = header_->GetStorageByLun(m_uLun, false).GetReplication();
    if (replication.ListServiceSnapshots(entries) != 0 && entries.empty() && !journals.empty()) {
      return os::kErrorFunctionFailed;
    }
    mapped_mounts = replication.GetChild("mapping").GetFlag() && !change_tracker->replicator() &&
                    m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported == 0;
  }
  for (const journal::JournalHeader& journal : journals) {
    SnapshotInformation record = NewSnapshotInformation();
    record.internal_id = SealWord(journal, 0);
    record.sync_id = record.internal_id;
    record.type = SealWord(journal, 1) != 0 ? SealWord(journal, 1) : kSnapshotTypeUser;
    record.status = kSnapshotCreated;
    std::snprintf(record.creation_time, sizeof record.creation_time, "%" PRIu64,
                  journal.seal_time);
    bool mounted = !mapped_mounts && journal.seal_time == point;
    for (HeaderNodeRef& entry : entries) {
      if (entry.GetChild("number").GetNumber() != record.internal_id) continue;
      CopyText(record.name, sizeof record.name, entry.GetTitle().c_str());
      CopyText(record.description, sizeof record.description, entry.GetDescription().c_str());
      if (mapped_mounts) mounted = entry.GetChild("mounted").GetFlag();
      break;
    }
    if (node_type() == ASYNCH_REPLICA && mounted) {
      record.flags |= fixed ? kSnapshotFlagMountedFrozen : kSnapshotFlagMountedUnfrozen;
    }
    out->push_back(record);
  }
  return os::kErrorSuccess;
}

uint32_t CHADevice::ListReplicatorSnapshots_i(std::vector<SnapshotInformation>* out) {
  if (!header_ || !header_->HasAsyncReplica()) return os::kErrorUnknownFeature;
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  for (CHAPartnerNode* replica : m_PartnerNodes) {
    if (replica->GetNodeType() != ASYNCH_REPLICA) continue;
    uint32_t replicator = 0;
    {
      CountingCriticalSectionGuard hold(&header_->lock());
      replicator = header_->GetNamedNode(replica->Name(), false).GetChild("replicator").GetNumber();
    }
    for (CHAPartnerNode* partner : m_PartnerNodes) {
      if (partner->GetPriority() == replicator) return partner->SendGetSnapshotsListCommand(out);
    }
    break;
  }
  return os::kErrorLogStateInvalid;
}

uint32_t CHADevice::MarkTrackerSnapshots_i(std::vector<SnapshotInformation>* out,
                                           std::vector<uint32_t>* needed) {
  std::vector<journal::JournalHeader> kept;
  if (const uint32_t listed =
          change_tracker->PostCommand(TrackerCommand::kListSnapshots, 0, &kept, false);
      listed != os::kErrorSuccess) {
    return listed;
  }
  for (const journal::JournalHeader& journal : kept) needed->push_back(SealWord(journal, 0));
  if (!change_tracker->replicator() && m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported != 0) {
    return os::kErrorSuccess;
  }
  ReplicationProgress progress;
  if (change_tracker->PostCommand(TrackerCommand::kGetProgress, 0, &progress, false) !=
      os::kErrorSuccess) {
    return os::kErrorSuccess;
  }
  uint32_t replicating = 0;
  std::memcpy(&replicating, progress.id, sizeof replicating);
  for (SnapshotInformation& record : *out) {
    if (record.internal_id != replicating || record.sync_id == kCurrentData) continue;
    record.flags |=
        node_type() == SYNCH_MIRROR ? kSnapshotFlagReplicating : kSnapshotFlagReplicatingToHere;
    // An intermediate snapshot's share of the next whole one needs the storage's difference
    // sizes; its own progress is not shown.
    if (record.type != kSnapshotTypeSynchronous && record.type != kSnapshotTypeMarkedForDeletion) {
      record.final_byte = progress.percent;
    }
    break;
  }
  return os::kErrorSuccess;
}

uint32_t CHADevice::GetSnapshots_i(std::vector<SnapshotInformation>* out, bool local,
                                   bool internal) {
  out->clear();
  const bool tracker = TrackerInUse(change_tracker, tracker_state.load());
  if (m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported != 0) {
    if (const uint32_t read = m_StorageDevice.GetSnapshotsList(out, internal);
        read != os::kErrorSuccess) {
      return read;
    }
  } else if (!tracker) {
    // A synchronous node that does not replicate shows the replicator's list as it stands.
    return ListReplicatorSnapshots_i(out);
  } else if (const uint32_t listed = ListTrackerSnapshots_i(out); listed != os::kErrorSuccess) {
    return listed;
  }
  std::vector<SnapshotInformation> excluded;
  if (node_type() == SYNCH_MIRROR) {
    if (const uint32_t listed =
            GetSynchronousHASnapshotListExcludedForDeletion(&excluded, local ? 1 : 0);
        listed != os::kErrorSuccess) {
      return listed;
    }
  }
  std::vector<uint32_t> needed;
  if (tracker) {
    if (const uint32_t marked = MarkTrackerSnapshots_i(out, &needed); marked != os::kErrorSuccess) {
      return marked;
    }
  }
  const uint32_t own_bit = OwnNodeBit();
  for (SnapshotInformation& snapshot : *out) {
    snapshot.node_mask |= own_bit;
    bool stays = false;
    for (const SnapshotInformation& kept : excluded) stays |= kept.sync_id == snapshot.sync_id;
    for (uint32_t id : needed) stays |= id == snapshot.sync_id && snapshot.sync_id != kCurrentData;
    if (stays) snapshot.flags |= kSnapshotFlagFailed;
    LogDetail("%s: Result snapshot: sync ID = 0x%x, int ID = 0x%x, type = 0x%x, name = '%s', des "
              "= '%s', time = %" PRIu64 ", serialId = %.20s",
              kListName, snapshot.sync_id, snapshot.internal_id, snapshot.type, snapshot.name,
              snapshot.description, SnapshotCreationTime(snapshot), snapshot.serial_id);
  }
  return os::kErrorSuccess;
}

}  // namespace duplane
