/*
 * Adapts the device's storage and a partner node to the interfaces the tracker works through, so
 * that the tracker needs neither class directly. Most calls are handed straight on, and their
 * result codes come back unchanged, with 0 for success. The work done here lies in between:
 * snapshot lists from either side pass through one conversion into the tracker's records, a
 * snapshot difference is read in parts under a context the caller keeps, and a write to the
 * partner folds its SCSI status into the result code. An opened snapshot is handed out as a reader
 * that owns its device.
 */
#include "mirror_plugin/core/tracker_adapters.h"

#include <cstdlib>
#include <cstring>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/ha_storage_device.h"
#include "mirror_plugin/core/snapshot_information.h"
#include "mirror_plugin/core/snapshot_storage_device.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/link/partner_payloads.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

// The record that stands for a device's current data in its snapshot list.
constexpr uint32_t kCurrentDataRecord = 0xFFFFFFFF;
// The connection check asks about this channel alone, so a partner reachable only over another
// channel counts as not connected.
constexpr uint32_t kSyncChannel = 1;
constexpr uint32_t kWaitForTheStorage = 1;  // creation method: the snapshot exists on return
// A partner data write that brings the replica's storage to data it did not have yet.
constexpr uint32_t kSynchronizationWrite = 2;
constexpr uint8_t kScsiGood = 0;
// Result of a partner write that was sent without error but came back with a SCSI status other
// than good.
constexpr uint32_t kCheckCondition = 1627;

// An opened snapshot of the storage, read by sector.
class SnapshotReader final : public JournalDevice {
 public:
  // Takes ownership of the raw pointer: the caller must neither delete it nor give it to a second
  // reader.
  explicit SnapshotReader(CSnapshotStorageDevice* device) : device_(device) {}
  uint32_t GetSize(uint64_t* sectors, uint32_t* sector_size) override {
    return device_->GetSize(sectors, sector_size);
  }
  uint32_t Transfer(uint64_t first_lba, uint32_t sectors, uint32_t sector_size, void* data,
                    uint32_t length, uint8_t* scsi_status, uint8_t* sense, bool write) override {
    return device_->SendReadWriteSscCommand(first_lba, sectors, sector_size, data, length,
                                            scsi_status, sense, write);
  }

 private:
  std::unique_ptr<CSnapshotStorageDevice> device_;
};

// The fields have a fixed size and may be filled to the last byte with no terminator, so the scan
// stops at the field's size; a shorter text ends at its first zero byte.
std::string TextOf(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// The storage's or the replica's records, without the one for the current data.
void ToSnapshotRecords(const std::vector<SnapshotInformation>& snapshots,
                       std::vector<ReplicaSnapshotRecord>* list) {
  // Whatever the caller had in the list is dropped, so an empty source gives an empty list, not
  // the earlier records.
  list->clear();
  for (const SnapshotInformation& snapshot : snapshots) {
    if (snapshot.sync_id == kCurrentDataRecord) continue;
    ReplicaSnapshotRecord record;
    record.internal_id = snapshot.internal_id;
    record.type = snapshot.type;
    record.sync_id = snapshot.sync_id;
    record.name = TextOf(snapshot.name, sizeof snapshot.name);
    record.description = TextOf(snapshot.description, sizeof snapshot.description);
    // The creation time arrives as decimal text. An empty field or one that does not start with a
    // number gives 0, with no error reported.
    record.time = std::strtoull(
        TextOf(snapshot.creation_time, sizeof snapshot.creation_time).c_str(), nullptr, 10);
    record.state = snapshot.status;
    list->push_back(std::move(record));
  }
}

}  // namespace

uint32_t StorageForTracker::GetSize(uint64_t* sectors, uint32_t* sector_size) {
  return storage_.GetSize(sectors, sector_size);
}

uint32_t StorageForTracker::Transfer(uint64_t first_lba, uint32_t sectors, uint32_t sector_size,
                                     void* data, uint32_t length, uint8_t* scsi_status,
                                     uint8_t* sense, bool write) {
  return storage_.SendReadWriteSscCommand(first_lba, sectors, sector_size, data, length,
                                          scsi_status, sense, write);
}

bool StorageForTracker::SupportsSnapshots() {
  return storage_.GetFeaturesInfo().bIsSnapshotSupported != 0;
}

uint32_t StorageForTracker::ListSnapshots(std::vector<ReplicaSnapshotRecord>* list) {
  std::vector<SnapshotInformation> snapshots;
  // On failure the caller's list is left as it was; it is replaced only after a successful read.
  if (const uint32_t listed = storage_.GetSnapshotsList(&snapshots, true); listed != 0) {
    return listed;
  }
  ToSnapshotRecords(snapshots, list);
  return 0;
}

uint32_t StorageForTracker::CreateSnapshot(const std::string& name,
                                           const std::string& description, uint32_t sync_id,
                                           uint32_t type, uint64_t time) {
  // Receives the new snapshot's internal id, which is not passed on: the caller can find the
  // snapshot again by its sync id in the list.
  uint32_t internal_id = 0;
  return storage_.CreateSnapshot(0, kWaitForTheStorage, name, description, sync_id, type, 0,
                                 &internal_id, time, 0, 0, 0, 0);
}

uint32_t StorageForTracker::DeleteSnapshot(uint32_t internal_id) {
  return storage_.DeleteSnapshot(internal_id);
}

uint32_t StorageForTracker::DeleteSnapshots(uint32_t type, const std::vector<uint32_t>& keep) {
  return storage_.DeleteSnapshots(type, keep);
}

uint32_t StorageForTracker::Revert(uint32_t sync_id) { return storage_.Revert(sync_id); }

uint32_t StorageForTracker::GetSnapshotsDiff(uint32_t low, uint32_t high, uint64_t* context,
                                             std::vector<uint64_t>* blocks,
                                             uint32_t* block_size) {
  // A context of 0 starts a new difference between the two snapshots. Only this first call uses
  // low and high and fills in the block size, so the caller must keep that size for the parts that
  // follow, which are read by context alone.
  if (*context == 0) return storage_.GetSnapshotsDiff(low, high, context, blocks, block_size, 0);
  bool last = false;
  const uint32_t read = storage_.GetSnapshotsDiffNext(*context, blocks, &last);
  if (read != 0) {
    // A part lost on its way back cannot be asked for again: the context goes with it.
    storage_.CancelSnapshotsDiff(*context);
    *context = 0;
    return read;
  }
  // A context of 0 after a success means that the blocks just returned are the last ones. The
  // caller must still process them and then stop, since another call with 0 would start the
  // difference again from the beginning.
  if (last) *context = 0;
  return 0;
}

uint32_t StorageForTracker::CancelSnapshotsDiff(uint64_t context) {
  return storage_.CancelSnapshotsDiff(context);
}

uint32_t StorageForTracker::GetSnapshotsDiffStatistic(uint32_t low, uint32_t high,
                                                      uint64_t* kib) {
  return storage_.GetSnapshotsDiffStatistic(low, high, kib);
}

std::unique_ptr<JournalDevice> StorageForTracker::OpenSnapshot(uint32_t internal_id,
                                                               uint32_t* error) {
  CSnapshotStorageDevice* device = storage_.CreateSnapshotStorageDevice(internal_id);
  // The error is taken from the calling thread, so no other call may come between the failed
  // opening and this check. If the thread has none set, a general failure is reported, so that a
  // null reader never comes with an error of 0.
  if (device == nullptr) {
    *error = os::ThreadError() != 0 ? os::ThreadError() : os::kErrorGenFailure;
    return nullptr;
  }
  *error = 0;
  return std::make_unique<SnapshotReader>(device);
}

std::string StorageForTracker::ImageFolder() {
  const std::string image = storage_.Location();
  // Cuts at the last backslash and drops it: "D:\images\disk.img" gives "D:\images", and
  // "D:\disk.img" gives "D:". A location without a backslash gives an empty string.
  const size_t slash = image.find_last_of('\\');
  return slash == std::string::npos ? std::string() : image.substr(0, slash);
}

PartnerForTracker::PartnerForTracker(CHADevice& device, CHAPartnerNode* partner)
    : device_(device), partner_(partner) {
  // Paired with the dereference in the destructor. Copying is deleted, because a copied pointer
  // would be dereferenced twice for one reference taken.
  partner_->reference();
}

PartnerForTracker::~PartnerForTracker() { partner_->dereference(); }

uint32_t PartnerForTracker::SyncStatus() { return partner_->GetSyncStatus(); }

bool PartnerForTracker::IsConnected() { return partner_->IsExistValidConnection(kSyncChannel); }

uint32_t PartnerForTracker::GetSnapshotsList(std::vector<ReplicaSnapshotRecord>* list) {
  std::vector<SnapshotInformation> snapshots;
  if (const uint32_t listed = partner_->SendGetSnapshotsListCommand(&snapshots); listed != 0) {
    return listed;
  }
  ToSnapshotRecords(snapshots, list);
  return 0;
}

uint32_t PartnerForTracker::Pages(const uint8_t*, uint64_t* count) {
  return partner_->Pages(count);
}

uint32_t PartnerForTracker::ReplicatePage(const uint8_t* image, uint32_t length,
                                          uint32_t page_size) {
  return partner_->ReplicatePage(image, length, page_size);
}

uint32_t PartnerForTracker::ReplicatePayload(const uint8_t* data, uint32_t length, uint32_t offset,
                                             bool last) {
  return partner_->ReplicatePayload(data, length, offset, last);
}

uint32_t PartnerForTracker::CreateSnapshot(const std::string& name,
                                           const std::string& description, uint32_t sync_id,
                                           uint32_t type, uint64_t time) {
  PartnerSnapshotRequest request;
  request.name = name;
  request.description = description;
  request.sync_id = sync_id;
  request.type = type;
  request.creation_time = time;
  uint64_t task_id = 0;
  // The task id is needed for the call only and is dropped afterwards; the caller learns the
  // result code and nothing about the task.
  return partner_->SendCreateSnapshotCommand(std::move(request), false, &task_id);
}

uint32_t PartnerForTracker::WriteBlocks(uint64_t first_lba, uint32_t sectors, const void* data,
                                       uint32_t length) {
  // Starts as good, so a send that succeeds without touching the status counts as a successful
  // write.
  uint8_t status = kScsiGood;
  uint8_t sense[18] = {};
  // The write only reads the buffer.
  if (const uint32_t sent = partner_->SendSyncCustomWriteScsiCommand(
          &first_lba, sectors, const_cast<void*>(data), length, kSynchronizationWrite, &status,
          sense);
      sent != 0) {
    return sent;
  }
  // Reached only when the sending itself succeeded, so a transport error keeps its own code and
  // takes precedence over the SCSI status. The sense data is not passed on.
  return status == kScsiGood ? 0 : kCheckCondition;
}

// Goes through the device and not the partner node, which is why the adapter keeps a reference to
// both.
void PartnerForTracker::RequireFullCopy() { device_.StartReplicaFullCopy(partner_); }

}  // namespace duplane
