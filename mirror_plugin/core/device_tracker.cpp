// The device's hooks into its changed-block tracker: its start on an asynchronous replica and on
// the replica's replicator, its reset and its deinitialization at close, and the recording of
// the writes that completed on the storage.
#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/tracker_adapters.h"
#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/link/partner_node.h"
#include "mirror_plugin/runtime/big_endian.h"
#include "mirror_plugin/runtime/function_tracer.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/tasks/task_helpers.h"
#include "platform/os/error.h"

namespace duplane {
namespace {

constexpr uint16_t kEventTrackerFailed = 806;
constexpr uint32_t kTrackerNotRunning = 6643;
// The zeros an unmapped range is recorded from, a record at a time.
constexpr uint32_t kZeroRecordBytes = 1u << 20;
const uint8_t kZeroRecord[kZeroRecordBytes] = {};

}  // namespace

// Success does not mean that a tracker runs: a node that needs none, a device without a header and
// a mirror that is not the chosen replicator return success as well. A caller that must know looks
// at tracker_state. A tracker starts on an asynchronous replica itself, or on a synchronous mirror
// when the partner is such a replica.
uint32_t CHADevice::InitTracker_i(CHAPartnerNode* partner) {
  static constexpr char kMethod[] = "CHADevice::InitTracker_i";
  FunctionTracer tracer(kMethod);
  // CloseTracker_i takes the same lock, so a start and a close cannot mix their changes to the
  // tracker and its adapters.
  std::lock_guard setting_up(tracker_setup_lock_);
  if (TrackingActive(tracker_state.load())) return os::kErrorSuccess;
  const bool replica = node_type_ == ASYNCH_REPLICA;
  const bool towards_replica = partner != nullptr && partner->GetNodeType() == ASYNCH_REPLICA;
  if ((node_type_ != SYNCH_MIRROR && !replica) || (!replica && !towards_replica)) {
    return os::kErrorSuccess;
  }
  if (header_ == nullptr) return os::kErrorSuccess;
  TrackerSetup setup;
  {
    // The header lock covers just the reads from the header; it is released at the end of this
    // block, before the tracker starts.
    CountingCriticalSectionGuard hold(&header_->lock());
    HeaderNodeRef entry = header_->GetStorageByLun(m_uLun, false);
    if (replica && m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported == 0) {
      setup.frozen_time =
          static_cast<uint64_t>(entry.GetReplication().GetChild("freezed").GetInt64());
    }
    if (towards_replica) {
      HeaderNodeRef node = header_->GetNamedNode(partner->Name(), false);
      // The header names the replicator by node priority. Any other mirror returns here, before a
      // member has been changed.
      if (node.GetChild("replicator").GetNumber() != priority_) return os::kErrorSuccess;
    }
    const InquiryRecord identity = entry.GetInquiry();
    // The smaller of the two sizes bounds the copy, so neither the id nor the serial is overrun.
    std::memcpy(setup.tracker_id, identity.serial,
                std::min(sizeof setup.tracker_id, sizeof identity.serial));
  }
  // A closed tracker object is kept and initialized again here, while its storage and partner
  // adapters are made anew for each start.
  if (!own_tracker_) own_tracker_ = std::make_unique<CChangedBlockTracker>();
  tracker_storage_ = std::make_unique<StorageForTracker>(m_StorageDevice);
  tracker_partner_.reset(towards_replica ? new PartnerForTracker(*this, partner) : nullptr);
  setup.event_callback = service_callback();
  setup.event_context = service_context();
  setup.device_name = own_target_name_;
  setup.header = header_.get();
  setup.replicator = node_type_ == SYNCH_MIRROR;
  // A replicator asks for a suspended start; a replica does not.
  setup.start_suspended = setup.replicator;
  setup.storage = tracker_storage_.get();
  setup.remote = tracker_partner_.get();
  setup.replication_threshold = replication_threshold();
  setup.times = tracker_times();
  const uint32_t started = own_tracker_->Initialize(setup);
  if (started != os::kErrorSuccess) {
    LogAlways("%s: EXITing with failure, the tracker did not start (%u)!", kMethod, started);
    // change_tracker and tracker_state are not set on this path, so the hooks below go on treating
    // the device as untracked.
    tracker_partner_.reset();
    return started;
  }
  // The hooks test both the pointer and the state, so tracking counts as on only after the second
  // of these two assignments.
  change_tracker = own_tracker_.get();
  tracker_state = static_cast<uint32_t>(own_tracker_->state());
  return os::kErrorSuccess;
}

// Reads take this way only on a replica whose tracker runs and keeps region maps, and whose
// storage has no snapshot support of its own.
bool CHADevice::ReadsThroughTracker_i() {
  const CChangedBlockTracker* tracker = change_tracker;
  return node_type_ == ASYNCH_REPLICA && tracker != nullptr && TrackingActive(tracker_state.load()) &&
         m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported == 0 && tracker->keeps_region_maps();
}

// Returns 0 once the data is in place, 6643 without a tracker or a buffer, otherwise the error of
// the allocation or of the read.
uint32_t CHADevice::ReadThroughTracker_i(uint64_t first_block, uint32_t blocks, uint8_t* data,
                                         uint32_t room) {
  static constexpr char kMethod[] = "CHADevice::ReadThroughTracker_i";
  CChangedBlockTracker* tracker = change_tracker;
  const uint32_t block_size = StorageBlockSize();
  if (tracker == nullptr || data == nullptr) return kTrackerNotRunning;
  uint32_t read = 0;
  // The product needs 64 bits: 1048576 blocks of 4096 bytes make 4294967296, which would wrap to 0
  // in 32 bits and pass any room as large enough.
  if (room >= uint64_t{blocks} * block_size) {
    read = tracker->ReadRegion(first_block, blocks, data, room);
  } else {
    // The initiator asked for fewer bytes than the blocks hold: only the blocks its room
    // reaches are read, whole, and it gets their first bytes.
    const uint32_t reached = room / block_size + (room % block_size != 0 ? 1 : 0);
    std::vector<uint8_t> whole;
    try {
      // With 512-byte blocks and room for 1000 bytes, reached is 1 + 1 = 2: 1024 bytes are read
      // and the first 1000 handed over.
      whole.resize(size_t{reached} * block_size);
    } catch (const std::bad_alloc&) {
      return os::kErrorOutOfMemory;
    }
    read = tracker->ReadRegion(first_block, reached, whole.data(), whole.size());
    if (read == 0) std::memcpy(data, whole.data(), room);
  }
  if (read != 0) {
    LogAlways("%s: the tracker could not read %u blocks from 0x%" PRIx64 " (%u)!", kMethod,
              blocks, first_block, read);
  }
  return read;
}

// Removes the snapshots while the tracker still runs, then closes it. A failed purge is logged and
// does not stop the close, and the result is success in either case.
uint32_t CHADevice::ResetTracker_i() {
  static constexpr char kMethod[] = "CHADevice::ResetTracker_i";
  FunctionTracer tracer(kMethod);
  if (!own_tracker_ || !TrackingActive(tracker_state.load())) return os::kErrorSuccess;
  if (const uint32_t purged = own_tracker_->Purge(); purged != os::kErrorSuccess) {
    LogAlways("%s: Unable to remove the existing snapshots. ", kMethod);
  }
  CloseTracker_i();
  return os::kErrorSuccess;
}

void CHADevice::MarkReplicaFullCopy(bool due) {
  // One read of the pointer serves both the test and the call, so a close in between cannot turn
  // it null for the call.
  CChangedBlockTracker* tracker = change_tracker;
  if (tracker != nullptr) tracker->MarkReplicaFullCopy(due);
}

void CHADevice::CloseTracker_i() {
  static constexpr char kMethod[] = "CHADevice::CloseTracker_i";
  std::lock_guard setting_up(tracker_setup_lock_);
  if (!own_tracker_) return;
  // The pointer and the state are withdrawn first, so that new calls no longer find the tracker
  // when its deinitialization begins.
  if (change_tracker == own_tracker_.get()) change_tracker = nullptr;
  tracker_state = 0;
  if (const uint32_t closed = own_tracker_->Deinitialize(); closed != os::kErrorSuccess) {
    LogAlways("%s: Unable to properly deinitialise the tracker(%u). ", kMethod, closed);
  }
  // The tracker was given plain pointers to both adapters, so they may go only after Deinitialize
  // has returned.
  tracker_partner_.reset();
  tracker_storage_.reset();
}

// Takes the first block from command bytes 2 to 9 and the block count from bytes 10 to 13, the
// layout of a 16-byte WRITE. A shorter command form would be decoded wrongly.
void CHADevice::TrackWrite_i(const ssc::LUMIVANE_SCSI_COMMAND& write) {
  const void* data = write.m_DataBuffers.Count > 0 ? write.m_DataBuffers.Buffers[0].Ptr : nullptr;
  TrackWrite_i(BigEndian(write.m_Cdb + 2, 8), static_cast<uint32_t>(BigEndian(write.m_Cdb + 10, 4)),
               data, write.m_DataTransferLength, false);
}

// A completed command is recorded with may_wait false, so waiting for journal room is done here,
// apart from the recording. Storage with its own snapshots gets nothing recorded by TrackWrite_i
// and so has nothing to wait for.
void CHADevice::AwaitJournalRoom_i() {
  if (change_tracker == nullptr || !TrackingActive(tracker_state.load())) return;
  if (m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported != 0) return;
  change_tracker->WaitForRoom();
}

void CHADevice::TrackUnmap_i(uint64_t first_block, uint32_t blocks) {
  if (change_tracker == nullptr || !TrackingActive(tracker_state.load())) return;
  const uint32_t block_size = StorageBlockSize();
  // A block size of 0 would divide by zero below, and one above 1 MiB would give records of 0
  // blocks and a loop that never advances.
  if (block_size == 0 || block_size > kZeroRecordBytes) return;
  // With 512-byte blocks a record holds 2048 blocks, so an unmap of 5000 is recorded as 2048, 2048
  // and 904.
  const uint32_t record_blocks = kZeroRecordBytes / block_size;
  // The pointer is tested again in each round because a failed TrackWrite_i turns tracking off.
  for (uint64_t done = 0; done < blocks && change_tracker != nullptr;) {
    const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(blocks - done, record_blocks));
    TrackWrite_i(first_block + done, count, kZeroRecord, count * block_size, true);
    done += count;
  }
}

void CHADevice::TrackWrite_i(uint64_t first_block, uint32_t blocks, const void* data,
                             uint32_t length, bool may_wait) {
  if (change_tracker == nullptr || !TrackingActive(tracker_state.load())) return;
  if (m_StorageDevice.GetFeaturesInfo().bIsSnapshotSupported != 0) return;
  const uint32_t recorded = change_tracker->RecordWrite(first_block, blocks, data, length, 0, may_wait);
  // A tracker that stopped after the test above answers 6643. That is no failure, so no event is
  // reported and tracking is not turned off.
  if (recorded == os::kErrorSuccess || recorded == kTrackerNotRunning) return;
  ReportEventA(kEventTrackerFailed,
               {TargetName(), os::ErrorText(static_cast<os::ErrorCode>(recorded))});
  EnableTracking(false, true);
  // The purge took the full-copy mark the failure set along with the journals: a replica that
  // could not be reached when the copy was asked for would never be asked again. The timer asks
  // again while the mark stands (as after a restore without journals, node_restore.cpp).
  if (tracker_state.load() == 2) change_tracker->RequireReplicaFullCopy();
}

}  // namespace duplane
