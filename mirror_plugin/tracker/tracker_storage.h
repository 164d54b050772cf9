// What the changed-block tracker needs of the storage under its mirrored device: the sector
// transfers of a journal device, whether the storage keeps snapshots of its own (the tracker then
// keeps no journals: its snapshots are the storage's) with their list, creation, deletion and
// revert, and the folder of its image, where journals of a storage location named without a
// folder go. The mirrored device's underlying storage offers it; any thread may call. Results
// are Windows error codes, 0 on success.
#pragma once

#include <cstdint>
#include <memory>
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

  // The blocks that changed from snapshot `low` to snapshot `high` (internal ids; `low` 0: every
  // block `high` holds), a part at a time: `*context` 0 asks for the first part, else for the
  // part after the one that gave it; it is 0 again with the last part. `blocks` gets the first
  // sector of each block, `*block_size` the block's bytes. A failure leaves no context open.
  virtual uint32_t GetSnapshotsDiff(uint32_t low, uint32_t high, uint64_t* context,
                                    std::vector<uint64_t>* blocks, uint32_t* block_size) = 0;
  // Drops an open difference context before its last part.
  virtual uint32_t CancelSnapshotsDiff(uint64_t context) = 0;
  // The size of the difference from `low` to `high`, in KiB.
  virtual uint32_t GetSnapshotsDiffStatistic(uint32_t low, uint32_t high, uint64_t* kib) = 0;
  // A reader of the data snapshot `internal_id` holds (writes to it are refused); null with
  // `*error` when it cannot be opened.
  virtual std::unique_ptr<JournalDevice> OpenSnapshot(uint32_t internal_id, uint32_t* error) = 0;
};

}  // namespace duplane
