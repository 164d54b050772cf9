// What the changed-block tracker needs of the storage under its mirrored device: the sector
// transfers of a journal device, whether the storage keeps snapshots of its own (the tracker then
// keeps no journals: its snapshots are the storage's) with their list, creation, deletion and
// revert, and the folder of its image, where journals of a storage location named without a
// folder go. The mirrored device's underlying storage offers it; any thread may call. Results
// are Windows error codes, 0 on success.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mirror_plugin/tracker/journal_device.h"
#include "mirror_plugin/tracker/replication_partner.h"

namespace duplane {

class TrackerStorage : public JournalDevice {
 public:
  virtual bool SupportsSnapshots() = 0;
  // The Windows path of the folder that holds the storage's image; empty when it has none.
  virtual std::string ImageFolder() = 0;

  // The storage's own snapshots, oldest first.
  virtual uint32_t ListSnapshots(std::vector<ReplicaSnapshotRecord>* list) = 0;
  // A snapshot of LUN 0 with these fields, stamped `time` (Unix seconds), once it is taken.
  virtual uint32_t CreateSnapshot(const std::string& name, const std::string& description,
                                  uint32_t sync_id, uint32_t type, uint64_t time) = 0;
  virtual uint32_t DeleteSnapshot(uint32_t internal_id) = 0;
  // Every snapshot of `type` whose sync id is not in `keep`.
  virtual uint32_t DeleteSnapshots(uint32_t type, const std::vector<uint32_t>& keep) = 0;
  // The data set back to the snapshot of `sync_id`.
  virtual uint32_t Revert(uint32_t sync_id) = 0;
};

}  // namespace duplane
