// What the replicator's tracker needs of the asynchronous replica at the other end: its state,
// its snapshots, how many pages of a journal it holds, the commands that carry pages or blocks
// and create the replica's snapshot. The mirrored device's partner node offers it; the tracker calls
// it from its own thread only. Results are Windows error codes, 0 on success.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace duplane {

// A snapshot as a storage that keeps snapshots, or the replica, lists them (oldest first).
struct ReplicaSnapshotRecord {
  uint32_t internal_id = 0;  // the storage's own number of it
  uint32_t type = 0;
  uint32_t sync_id = 0;
  std::string name;
  std::string description;
  uint64_t time = 0;   // Unix seconds
  uint32_t state = 0;  // 0 created, 1 pending, 2 failed
};

// Whether two records stand for one snapshot: type, sync id, time, name and description equal.
bool SameSnapshot(const ReplicaSnapshotRecord& a, const ReplicaSnapshotRecord& b);

class ReplicationPartner {
 public:
  virtual ~ReplicationPartner() = default;
  // 1 synchronised, 2 synchronising, 3 not synchronised.
  virtual uint32_t SyncStatus() = 0;
  // Whether the synchronisation channel has a valid connection.
  virtual bool IsConnected() = 0;
  virtual uint32_t GetSnapshotsList(std::vector<ReplicaSnapshotRecord>* list) = 0;
  // The pages the replica holds of its journal sealed with `id` (all zero: its open journal).
  virtual uint32_t Pages(const uint8_t* id, uint64_t* count) = 0;
  // A page's header and descriptor table, then its records' data from `offset` on (`last` on the
  // piece that completes the page).
  virtual uint32_t ReplicatePage(const uint8_t* image, uint32_t length, uint32_t page_size) = 0;
  virtual uint32_t ReplicatePayload(const uint8_t* data, uint32_t length, uint32_t offset,
                                    bool last) = 0;
  virtual uint32_t CreateSnapshot(const std::string& name, const std::string& description,
                                  uint32_t sync_id, uint32_t type, uint64_t time) = 0;
  // Writes `sectors` sectors of `data` (`length` bytes) at `first_lba` of the replica's storage
  // as a synchronisation write: 0 once the replica's storage took them.
  virtual uint32_t WriteBlocks(uint64_t first_lba, uint32_t sectors, const void* data,
                               uint32_t length) = 0;
  // The replica missed writes that this node can no longer send it (its tracker stopped
  // recording them): only a whole copy of the device brings it level again. The partner starts
  // that copy, or leaves it for a later call while it cannot; the tracker asks again at every
  // timer expiry until the copy's start purges its journals.
  virtual void RequireFullCopy() = 0;
};

}  // namespace duplane
