// What the device's changed-block tracker reaches through the device: the underlying storage
// (its sector transfers, its snapshot support and its image's folder) and the asynchronous
// replica at the other end of a replicator (the partner node's commands 44, 48 and 51 to 53).
// Each holds what it stands for; the device keeps them until its tracker is deinitialized.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mirror_plugin/tracker/replication_partner.h"
#include "mirror_plugin/tracker/tracker_storage.h"

namespace duplane {

class CHADevice;
class CHAPartnerNode;
class CHAStorageDevice;

class StorageForTracker final : public TrackerStorage {
 public:
  explicit StorageForTracker(CHAStorageDevice& storage) : storage_(storage) {}
  uint32_t GetSize(uint64_t* sectors, uint32_t* sector_size) override;
  uint32_t Transfer(uint64_t first_lba, uint32_t sectors, uint32_t sector_size, void* data,
                    uint32_t length, uint8_t* scsi_status, uint8_t* sense, bool write) override;
  bool SupportsSnapshots() override;
  std::string ImageFolder() override;
  uint32_t ListSnapshots(std::vector<ReplicaSnapshotRecord>* list) override;
  uint32_t CreateSnapshot(const std::string& name, const std::string& description,
                          uint32_t sync_id, uint32_t type, uint64_t time) override;
  uint32_t DeleteSnapshot(uint32_t internal_id) override;
  uint32_t DeleteSnapshots(uint32_t type, const std::vector<uint32_t>& keep) override;
  uint32_t Revert(uint32_t sync_id) override;
  uint32_t GetSnapshotsDiff(uint32_t low, uint32_t high, uint64_t* context,
                            std::vector<uint64_t>* blocks, uint32_t* block_size) override;
  uint32_t CancelSnapshotsDiff(uint64_t context) override;
  uint32_t GetSnapshotsDiffStatistic(uint32_t low, uint32_t high, uint64_t* kib) override;
  std::unique_ptr<JournalDevice> OpenSnapshot(uint32_t internal_id, uint32_t* error) override;

 private:
  CHAStorageDevice& storage_;
};

// Holds a reference on the partner node for as long as it lives; `device` is the replicator's,
// which outlives it.
class PartnerForTracker final : public ReplicationPartner {
 public:
  PartnerForTracker(CHADevice& device, CHAPartnerNode* partner);
  ~PartnerForTracker() override;
  PartnerForTracker(const PartnerForTracker&) = delete;
  PartnerForTracker& operator=(const PartnerForTracker&) = delete;

  uint32_t SyncStatus() override;
  bool IsConnected() override;
  uint32_t GetSnapshotsList(std::vector<ReplicaSnapshotRecord>* list) override;
  // The replica answers for its open journal only: the command carries no id.
  uint32_t Pages(const uint8_t* id, uint64_t* count) override;
  uint32_t ReplicatePage(const uint8_t* image, uint32_t length, uint32_t page_size) override;
  uint32_t ReplicatePayload(const uint8_t* data, uint32_t length, uint32_t offset,
                            bool last) override;
  uint32_t CreateSnapshot(const std::string& name, const std::string& description,
                          uint32_t sync_id, uint32_t type, uint64_t time) override;
  uint32_t WriteBlocks(uint64_t first_lba, uint32_t sectors, const void* data,
                       uint32_t length) override;
  void RequireFullCopy() override;

 private:
  CHADevice& device_;
  CHAPartnerNode* partner_;
};

}  // namespace duplane
