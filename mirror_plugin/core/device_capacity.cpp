// Growing a mirrored device on all its nodes and reporting the disk space behind it: "Reserve"
// makes every synchronous node's image storage large enough, "Resize" then enlarges the device
// on every node; each forwards to the partners first and finishes here. Nothing is undone on
// partners after a later failure: the administrator repeats the request. A node a resize did
// not grow once another grew leaves the mirror; a reserve and the resize asked at it then grow
// it alone, and its synchronisation brings it back.
#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/disk_info_record.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/link/partner_iscsi_channel.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/reservations/res_lun_reservation_ex.h"
#include "mirror_plugin/runtime/answer_pairs.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "platform/os/error.h"
#include "platform/os/file_system.h"
#include "platform/os/host.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_api/status.h"

namespace duplane {
namespace {

constexpr uint64_t kOneMiB = 1048576;
constexpr uint32_t kErrorInvalidState = 5023;
constexpr uint32_t kErrorUnidentified = 1287;
constexpr uint32_t kTrackStoragesMinimum = 330;
constexpr uint32_t kDisksInfoPairsPerNode = 5;
// The heartbeat shutdown's reason for a node whose copy differs from its partners'.
constexpr uint8_t kReasonSizeDiffers = 6;

bool IsStorageNode(uint32_t type) { return type == SYNCH_MIRROR || type == ASYNCH_REPLICA; }

}  // namespace

uint64_t CHADevice::HeaderDeviceSize() {
  if (header_ == nullptr) return image_size_;
  HeaderNodeRef storage = header_->GetStorageByLun(m_uLun, true);
  return storage.empty() ? 0 : storage.GetSize();
}

bool CHADevice::MirrorServesWithoutThisNode() {
  return sync_status_.load() != HA_SYNC_STATUS_SYNCHRONIZED &&
         std::any_of(m_PartnerNodes.begin(), m_PartnerNodes.end(), [](CHAPartnerNode* node) {
           return node->GetNodeType() == SYNCH_MIRROR &&
                  node->GetSyncStatus() == HA_SYNC_STATUS_SYNCHRONIZED;
         });
}

void CHADevice::MarkGrownPartFor(const std::string& name, uint64_t old_sectors,
                                 const std::vector<CHAPartnerNode*>& grown) {
  // One block past the old end marked for the node that did not grow: every synchroniser
  // then copies it there, which the node's old size refuses until its own repeated resize
  // grew it. Without a mark a synchronisation with nothing to copy would bring the node back
  // in step at once, at the old size.
  for (CHAPartnerNode* partner : grown) {
    if (partner->GetNodeType() != SYNCH_MIRROR || partner->Name() == name) continue;
    MRSW_Lock& guard = partner->GetStartSynchronizationGuard();
    guard.enter_reader();
    const uint32_t told = partner->SendPartnerRemoteWriteFailedNotifyCommand(name, old_sectors, 1);
    guard.release_reader();
    if (told != 0) {
      LogAlways("CHADevice::Resize: The partner '%s' could not be told that '%s' did not grow "
                "(error code %u).",
                partner->Name(), name.c_str(), told);
    }
  }
}

void CHADevice::TakeOutUnresizedPartner(CHAPartnerNode* partner, const ResizeOutcome& outcome) {
  static constexpr char kMethod[] = "CHADevice::Resize";
  LogAlways("%s: The partner '%s' was not resized (error code %u) after other nodes were: it is "
            "taken out of the mirror.",
            kMethod, partner->Name(), outcome.failure);
  // Left in step it would serve the old size beside nodes that serve the new one, and refuse
  // the writes they forward into the grown part. An asynchronous replica is only counted out:
  // it serves no client and comes back by its own synchronisation. A synchronous one is marked
  // for before it is asked to leave: out, it asks for its synchronisation at once.
  bool stopped = false;
  if (partner->GetNodeType() == SYNCH_MIRROR) {
    if (outcome.local_grown) partner->MarkSyncStorageRegion(outcome.old_sectors, 1);
    MarkGrownPartFor(partner->Name(), outcome.old_sectors, outcome.grown);
    stopped = partner->SendHeartbeatPingShutdownCommand(kReasonSizeDiffers, false) == 0;
    if (!stopped) {
      LogAlways("%s: The partner '%s' could not be asked to leave the mirror.", kMethod,
                partner->Name());
    }
  }
  ShutdownPartner(partner, !stopped);
}

uint32_t CHADevice::Resize(uint64_t size) {
  static constexpr char kMethod[] = "CHADevice::Resize";
  FunctionTracer trace(kMethod);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  if (!IsStorageNode(node_type_)) {
    LogAlways(
        "%s: unable to process command. Only synchronous mirrors are allowed to process "
        "such requests.",
        kMethod);
    return os::kErrorNotSupported;
  }
  const bool out_of_mirror = sync_status_.load() != HA_SYNC_STATUS_SYNCHRONIZED;
  if (out_of_mirror && !MirrorServesWithoutThisNode()) return kErrorInvalidState;
  const uint64_t old_size = HeaderDeviceSize();
  // Out of the mirror at the size asked, the node brings its partners to it: grown alone (its
  // answer to a partner's resize lost with it), it comes in step only at its partners' size.
  if (size < old_size || (size == old_size && !out_of_mirror)) return os::kErrorInvalidParameter;
  for (CHAPartnerNode* node : m_PartnerNodes) {
    if (node->GetNodeType() == SYNCH_MIRROR &&
        node->GetSyncStatus() != HA_SYNC_STATUS_SYNCHRONIZED) {
      return kErrorInvalidState;
    }
  }
  if (out_of_mirror) {
    // The partners that serve have the size already (a resize this node missed) and accept it
    // again, or grow to it now; a size below theirs they refuse before anything changed.
    LogAlways("%s: The local node is not synchronized: it follows its partners to %" PRIu64
              " bytes.",
              kMethod, size);
  }
  ResizeOutcome outcome;
  outcome.old_sectors = old_size / StorageBlockSize();
  std::vector<CHAPartnerNode*> missed;
  for (CHAPartnerNode* node : m_PartnerNodes) {
    if (!IsStorageNode(node->GetNodeType())) continue;
    const uint32_t status = node->Resize(size);
    if (status == os::kErrorSuccess) {
      outcome.grown.push_back(node);
      continue;
    }
    // Nothing grew yet: every node keeps its size and stays as it was.
    if (outcome.grown.empty()) return status;
    if (outcome.failure == os::kErrorSuccess) outcome.failure = status;
    // A size that a node took refused by another: it serves a larger device already, grown by
    // a resize asked elsewhere at the same time, which brings every node there.
    if (status == os::kErrorInvalidParameter) {
      LogAlways("%s: The partner '%s' refused %" PRIu64 " bytes: it serves a larger device "
                "already.",
                kMethod, node->Name(), size);
      continue;
    }
    // From the first node grown on, the new size is the mirror's: the request goes on to every
    // other node, and each one it does not grow leaves.
    missed.push_back(node);
  }
  const uint32_t status = Resize_i(size, out_of_mirror);
  if (outcome.grown.empty()) return status;
  outcome.local_grown = status == os::kErrorSuccess;
  // Taken out once every node that grew has its view of the size, so that each of them marks
  // the grown part for the node that did not.
  for (CHAPartnerNode* node : missed) TakeOutUnresizedPartner(node, outcome);
  if (status != os::kErrorSuccess && status != os::kErrorInvalidParameter) {
    // The partners serve the larger device now and forward writes into the grown part, which
    // this node's storage cannot hold: it leaves the mirror at once rather than at the first
    // such write, and comes back by resynchronisation once it has the room and the size.
    LogAlways("%s: The partners were resized to %" PRIu64 " bytes, but the local node was not "
              "(error code %u). The local node is shut down.",
              kMethod, size, status);
    MarkGrownPartFor(TargetName(), outcome.old_sectors, outcome.grown);
    ShutdownCurrentNode(true, true, nullptr, true);
  }
  return status != os::kErrorSuccess ? status : outcome.failure;
}

uint32_t CHADevice::Resize_i(uint64_t size, bool out_of_mirror) {
  static constexpr char kMethod[] = "CHADevice::Resize_i";
  FunctionTracer trace(kMethod);
  if (!HasStorage(node_type_)) {
    LogAlways(
        "%s: unable to process command. Heartbeat and witness node doesn't contain storage "
        "and can't be resized.",
        kMethod);
    return os::kErrorNotSupported;
  }
  if (header_ == nullptr) return os::kErrorNotSupported;
  // The partner list before the header document, in the device's one lock order.
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  CountingCriticalSectionGuard hold(&header_->lock());
  HeaderNodeRef entry = header_->GetStorageByLun(m_uLun, true);
  if (entry.empty()) return os::kErrorFunctionFailed;
  const uint64_t current = entry.GetSize();
  DiskGeometry geometry = entry.GetGeometry();
  const uint32_t sector = geometry.sector_size != 0 ? geometry.sector_size : 512;
  if (size == 0 || size < current || size % sector != 0) return os::kErrorInvalidParameter;
  if (node_type_ == SYNCH_MIRROR && !out_of_mirror &&
      sync_status_.load() != HA_SYNC_STATUS_SYNCHRONIZED) {
    return kErrorInvalidState;
  }
  uint64_t sectors = 0;
  uint32_t storage_sector = 0;
  if (m_StorageDevice.GetSize(&sectors, &storage_sector) != 0) return os::kErrorGenFailure;
  if (sectors * storage_sector < size) return os::kErrorDiskFull;
  // Behind a start offset the device is the part after it, in whole cylinders.
  const uint64_t offset =
      header_->GetNamedNode(kLocalNodeName, true).GetFirstNodeStorage().GetOffset();
  if (offset != 0) {
    const uint64_t cylinder =
        uint64_t{sector} * geometry.sectors_per_track * geometry.tracks_per_cylinder;
    size = cylinder == 0 || size < offset ? 0 : (size - offset) / cylinder * cylinder;
  }
  std::vector<CHAPartnerNode*> mirrors;
  GetPartnerNodes(&mirrors, kNodesSynchronous);
  for (CHAPartnerNode* node : mirrors) {
    // No synchronisation with the partner starts while its view of the size changes.
    MRSW_Lock& guard = node->GetStartSynchronizationGuard();
    guard.enter_writer();
    // A partner already seen at this size was grown by an earlier request that failed at a
    // later node: its bitmap stays, so that the administrator's repeat can complete.
    if (size / sector > node->GetPartnerStorageSizeInSectors()) {
      if (const uint32_t status = node->ExtendSyncStorageBitMap(
              size / sector, CHAPartnerNode::SyncBlockSectors(sector))) {
        guard.leave_writer();
        return status;
      }
    }
    node->SetPartnerStorageSizeInSectors(size / sector);
    node->SetPartnerStorageSectorSizeInUCHARs(sector);
    guard.leave_writer();
  }
  if (size == 0 || entry.SetSize(size) != 0 || entry.SetGeometry(geometry) != 0 ||
      header_->Save() != 0) {
    return os::ThreadError() != 0 ? os::ThreadError() : os::kErrorFunctionFailed;
  }
  geometry = entry.GetGeometry();
  m_StorageLock.enter_writer();
  set_capacity(size / sector, geometry);
  image_size_ = size;
  m_StorageLock.leave_writer();
  // The third-party copy page's transfer limits follow the size.
  if (m_pExtendedCopyFilter != nullptr) {
    m_pExtendedCopyFilter->SetDeviceSize(size / sector, geometry.sector_size);
  }
  // CAPACITY DATA HAS CHANGED for every initiator of the LUN (a node asked again for the size
  // it has, by a node that follows it, changed nothing).
  if (reservation_engine_ != nullptr && size != current) {
    reservation_engine_->notifyAllSessions(0x2A, 0x09);
  }
  return os::kErrorSuccess;
}

uint32_t CHADevice::Reserve(uint64_t size) {
  static constexpr char kMethod[] = "CHADevice::Reserve";
  FunctionTracer trace(kMethod);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  if (node_type_ != SYNCH_MIRROR) {
    LogAlways("%s: Only synchronous nodes are allowed to process this command.", kMethod);
    return os::kErrorNotSupported;
  }
  if (sync_status_.load() != HA_SYNC_STATUS_SYNCHRONIZED) {
    // A node out of a mirror that runs on without it serves no client, so its storage alone
    // grows: that is how a node left behind by a resize it had no room for gets the room its
    // repeated resize needs. The partners' storage grows only by a request that sees all
    // nodes in step.
    if (!MirrorServesWithoutThisNode()) {
      LogAlways("%s: The local node is not synchronized.", kMethod);
      return kErrorInvalidState;
    }
    LogAlways("%s: The local node is not synchronized, only its own storage is extended.",
              kMethod);
    return Reserve_i(size);
  }
  for (CHAPartnerNode* node : m_PartnerNodes) {
    if (node->GetNodeType() == ASYNCH_REPLICA) {
      LogAlways("%s: Unable to extend the HA device, because it has an asynchronous site.",
                kMethod);
      return os::kErrorNotSupported;
    }
    if (node->GetNodeType() != SYNCH_MIRROR) continue;
    if (node->GetSyncStatus() != HA_SYNC_STATUS_SYNCHRONIZED ||
        !(node->IsExistValidConnection(HA_CHANNEL_TYPE_SYNC) ||
          node->IsExistValidConnection(HA_CHANNEL_TYPE_HEARTBEAT))) {
      return kErrorInvalidState;
    }
  }
  for (CHAPartnerNode* node : m_PartnerNodes) {
    if (node->GetNodeType() != SYNCH_MIRROR) continue;
    if (const uint32_t status = node->Reserve(size)) return status;
  }
  return Reserve_i(size);
}

uint32_t CHADevice::Reserve_i(uint64_t size) {
  static constexpr char kMethod[] = "CHADevice::Reserve_i";
  FunctionTracer trace(kMethod);
  if (!IsStorageNode(node_type_)) {
    LogAlways("%s: unable to process command. The localnode does not support this feature.",
              kMethod);
    return os::kErrorNotSupported;
  }
  uint64_t sectors = 0;
  uint32_t sector = 0;
  if (const uint32_t status = m_StorageDevice.GetSize(&sectors, &sector)) {
    LogAlways("%s: unable to obtain the storage size. Error - %u", kMethod, status);
    return status;
  }
  if (size == 0 || sector == 0 || size % sector != 0) {
    LogAlways("%s: Specified storage size is invalid.", kMethod);
    return os::kErrorInvalidParameter;
  }
  if (header_ == nullptr) return os::kErrorNotSupported;
  CountingCriticalSectionGuard hold(&header_->lock());
  const uint64_t device_size = HeaderDeviceSize();
  HeaderNodeRef underlying = header_->GetNamedNode(kLocalNodeName, true).GetFirstNodeStorage();
  if (device_size == 0 || underlying.empty()) {
    LogAlways("%s: Unable to enumerate local storages from the header.", kMethod);
    return os::kErrorFunctionFailed;
  }
  if (size <= device_size) return os::kErrorInvalidParameter;
  const uint64_t storage_bytes = sectors * sector;
  underlying.SetDeferred(false);
  if (underlying.SetSize(std::max(storage_bytes, size)) != 0) {
    LogAlways("%s: Unable to edit the underlying storage descriptor.", kMethod);
    return os::kErrorFunctionFailed;
  }
  if (storage_bytes >= size) return os::kErrorSuccess;
  const uint32_t extended = m_StorageDevice.Extend(size);
  if (extended != 0 && underlying.SetSize(storage_bytes) != 0) {
    LogAlways("%s: Unable to revert the underlying storage descriptor.", kMethod);
  }
  return extended;
}

uint32_t CHADevice::GetDiskInfo(DiskInformation* out) {
  static constexpr char kMethod[] = "CHADevice::GetDiskInfo";
  FunctionTracer trace(kMethod);
  if (!HasStorage(node_type_)) {
    LogAlways(
        "%s unenable to proceed command. Heartbeat and wintess node doesn't contain "
        "storage.",
        kMethod);
    return os::kErrorNotSupported;
  }
  *out = DiskInformation{};
  out->host_name = os::HostName();
  if (out->host_name.empty()) {
    LogAlways("%s failed. Device %s, unable to get host name.", kMethod, own_target_name_.c_str());
    return os::kErrorFunctionFailed;
  }
  out->image = (HeaderDeviceSize() + kOneMiB - 1) / kOneMiB * kOneMiB;
  if (image_path_.empty()) {
    LogAlways("%s failed. Unable to get virtual disk file name for device %s.", kMethod,
              own_target_name_.c_str());
    return os::kErrorFileNotFound;
  }
  const os::HostPath image = os::ToHostPath(image_path_);
  if (!image) {
    LogAlways("%s failed. Device %s, unable to get volume path for %s.", kMethod,
              own_target_name_.c_str(), image_path_.c_str());
    return os::kErrorPathNotFound;
  }
  os::DiskSpace space;
  if (const os::ErrorCode error = os::QueryDiskSpace(image.path, &space)) {
    LogAlways("%s failed. Device %s, unable to get %s volume free space.", kMethod,
              own_target_name_.c_str(), image_path_.c_str());
    return error;
  }
  out->free = space.free_to_caller;
  out->total = space.total;
  return os::kErrorSuccess;
}

uint32_t CHADevice::GetDisksInfo(void* answer, uint32_t length) {
  static constexpr char kMethod[] = "CHADevice::GetDisksInfo";
  FunctionTracer trace(kMethod);
  MRSW_Lock_Recursive_Reader_Entrance::Reader_Owner reading(&partner_lock);
  std::vector<CHAPartnerNode*> partners;
  GetPartnerNodes(&partners, kNodesWithStorage);
  DiskInformation own;
  if (const uint32_t status = GetDiskInfo(&own)) return status;
  // The pairs of every node, the "DisksInfo" pair and the list's terminating empty slot.
  AnswerCursor cursor = StartAnswer(
      answer, length, kDisksInfoPairsPerNode * static_cast<uint32_t>(partners.size() + 1) + 2);
  const auto add_node = [&](uint32_t index, const std::string& name, const DiskInformation& d) {
    return AddAnswerPair(cursor, "ha_node%u", index, "%s", name.c_str()) &&
           AddAnswerPair(cursor, "host_name%u", index, "%s", d.host_name.c_str()) &&
           AddAnswerPair(cursor, "image%u", index, "%" PRIu64, d.image) &&
           AddAnswerPair(cursor, "free%u", index, "%" PRIu64, d.free) &&
           AddAnswerPair(cursor, "total%u", index, "%" PRIu64, d.total);
  };
  if (!AddAnswerPair(cursor, "DisksInfo", 0, "%s", "Completed") ||
      !add_node(1, own_target_name_, own)) {
    LogAlways(
        "%s failed. Unidentified error: unable to add partner \"%s\" parameters to "
        "response.",
        kMethod, own_target_name_.c_str());
    return kErrorUnidentified;
  }
  uint32_t index = 2;
  for (CHAPartnerNode* node : partners) {
    char name[260] = {};
    node->GetNodeNameTargetName(name);
    uint8_t record[kDiskInfoRecordSize] = {};
    DiskInformation partner;
    if (const uint32_t status = node->GetDiskInfo(record, sizeof record)) {
      LogAlways("%s failed(%d). Unable to get disk info from partner %s.", kMethod,
                static_cast<int>(status), name);
    } else {
      partner = DecodeDiskInformation(record);
    }
    if (!add_node(index++, name, partner)) {
      LogAlways(
          "%s failed. Unidentified error: unable to add partner \"%s\" parameters to "
          "response.",
          kMethod, name);
      return kErrorUnidentified;
    }
  }
  return os::kErrorSuccess;
}

uint32_t CHADevice::TrackStorages(void* answer, uint32_t* length) {
  static constexpr char kMethod[] = "CHADevice::TrackStorages";
  FunctionTracer trace(kMethod);
  if (*length < kTrackStoragesMinimum) {
    *length = kTrackStoragesMinimum;
    return ssc::kStatusBufferTooSmall;
  }
  ssc::Pairs pairs;
  if (node_type_ == ASYNCH_REPLICA && header_ != nullptr) {
    CountingCriticalSectionGuard hold(&header_->lock());
    HeaderNodeList storages;
    if (header_->ListSystemStorages(storages) != 0) {
      LogAlways("%s: Unable to enumerate log storages (%d).", kMethod, errno);
      return os::kErrorFunctionFailed;
    }
    if (!storages.empty()) {
      pairs.push_back({"Path", storages[0].GetText().c_str()});
      pairs.push_back({"FilesCanGrow", "Yes"});
    }
  }
  return ssc::WriteAnswer(pairs, answer, length) == ssc::kStatusSuccess
             ? os::kErrorSuccess
             : ssc::kStatusBufferTooSmall;
}

}  // namespace duplane
