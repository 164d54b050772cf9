#include "platform/image_device/image_device.h"

#include <algorithm>
#include <filesystem>

#include "platform/image_device/command_workers.h"
#include "platform/image_device/disk/snapshot_reader.h"
#include "platform/image_device/snapshot_exposure.h"
#include "platform/image_device/module.h"
#include "platform/image_device/snapshot_requests.h"
#include "platform/os/windows_path.h"

namespace image_device {
namespace {

// The largest READ or WRITE an image device takes (8 MiB), and the largest WRITE SAME.
constexpr uint32_t kMaxTransferBlocks = (8u << 20) / kBlockSize;
// A WRITE SAME or UNMAP moves no more than a WRITE may: initiators fill and check the ranges
// they free with WRITE and READ of the same length.
constexpr uint32_t kMaxWriteSameBlocks = kMaxTransferBlocks;
constexpr uint32_t kMaxUnmapBlocks = kMaxTransferBlocks;
constexpr uint32_t kMaxUnmapDescriptors = 256;
// A COMPARE AND WRITE reads and writes its blocks alone among the commands that reach them.
constexpr uint8_t kMaxCompareAndWriteBlocks = 128;

}  // namespace

ImageDevice::ImageDevice(std::string name, CreationKeys keys, ssc::Pairs pairs,
                         CommandWorkers* workers)
    : name_(std::move(name)), keys_(std::move(keys)), pairs_(std::move(pairs)), workers_(workers) {}

ImageDevice::~ImageDevice() {
  Drain();
  executor_.reset();
}

DiskDescription ImageDevice::Describe(const std::string& name, const ProductIdentity& identity,
                                      bool read_only) {
  DiskDescription disk;
  disk.vendor = identity.vendor;
  disk.product = identity.product;
  disk.revision = identity.revision;
  disk.naa_identifier = NaaIdentifierFor(name);
  disk.serial = SerialFor(disk.naa_identifier);
  disk.max_transfer_blocks = kMaxTransferBlocks;
  disk.max_write_same_blocks = kMaxWriteSameBlocks;
  disk.max_unmap_blocks = kMaxUnmapBlocks;
  disk.max_unmap_descriptors = kMaxUnmapDescriptors;
  disk.max_compare_and_write_blocks = kMaxCompareAndWriteBlocks;
  disk.read_only = read_only;
  return disk;
}

std::unique_ptr<ImageDevice> ImageDevice::Open(const std::string& name, const CreationKeys& keys,
                                               const ssc::Pairs& pairs,
                                               const ProductIdentity& identity,
                                               CommandWorkers* workers, std::string* error) {
  const os::HostPath host = os::ToHostPath(keys.file);
  if (!host) {
    *error = "cannot open image file '" + keys.file + "': " + host.reason;
    return nullptr;
  }
  // A folder link inside the volume must not lead a device to a file outside the data folder.
  if (!os::FolderStaysInVolume(host.path)) {
    *error = "cannot open image file '" + keys.file + "': its folder leads out of the volume";
    return nullptr;
  }
  std::unique_ptr<ImageDevice> device(
      new ImageDevice(name, keys, pairs, keys.async ? workers : nullptr));
  device->file_ = std::make_shared<ImageFile>();
  // The flushes that only joined writers await run on the module's workers, those of a device
  // without workers of its own too: its written-through WRITEs join them from the thread that
  // dispatched them, which then goes on.
  if (workers != nullptr) {
    device->file_->SetFlushRunner([workers](SharedFlush::Job job, void* owner, void* item) {
      return workers->Post(job, owner, item);
    });
  }
  const os::ErrorCode opened = device->file_->Open(
      {host.path, keys.header_bytes, keys.read_only, keys.buffering});
  if (opened != os::kErrorSuccess) {
    *error = "cannot open image file '" + keys.file + "' (" + host.path + "): " +
             (opened == os::kErrorFileInvalid ? "it holds no block after its " +
                                                    std::to_string(keys.header_bytes) +
                                                    "-byte header."
                                              : os::ErrorText(opened));
    return nullptr;
  }
  if (!keys.read_only && keys.snapshots) {
    device->snapshots_ = std::make_shared<SnapshotRequests>();
    device->snapshots_->store().SetDamageReport(
        [file = keys.file](uint32_t id, const std::string& what) {
          Module().ReportSnapshotDamage(file, id, what);
        });
    if (const os::ErrorCode read =
            device->snapshots_->store().Open(host.path, device->file_.get());
        read != os::kErrorSuccess) {
      *error = "cannot read the snapshots of image file '" + keys.file + "': " +
               (read == os::kErrorTooManyOpenFiles
                    ? "the service has no room to keep their files open (raise its limit of "
                      "open files)"
                    : os::ErrorText(read));
      return nullptr;
    }
    device->file_->SetWriteObserver(&device->snapshots_->store());
  }
  if (!keys.read_only) {
    if (const os::ErrorCode read = device->reservations_.KeepIn(ReservationsPathOf(host.path));
        read != os::kErrorSuccess) {
      *error = "cannot read the reservations kept through power loss of image file '" + keys.file +
               "': " + os::ErrorText(read);
      return nullptr;
    }
  }
  device->executor_ =
      std::make_unique<DiskExecutor>(*device->file_, Describe(name, identity, keys.read_only));
  return device;
}

std::string ImageDevice::ReservationsPathOf(const std::string& image_path) {
  const std::filesystem::path path(image_path);
  return (path.parent_path() / ("." + path.filename().string() + ".reservations")).string();
}

std::unique_ptr<ImageDevice> ImageDevice::OpenSnapshot(const std::string& name,
                                                       ImageDevice& image, uint32_t snapshot_id,
                                                       const ssc::Pairs& pairs,
                                                       const ProductIdentity& identity,
                                                       CommandWorkers* workers,
                                                       std::string* error) {
  if (image.snapshots_ == nullptr) {
    *error = "image file '" + image.keys_.file + "' keeps no snapshots";
    return nullptr;
  }
  auto reader =
      std::make_unique<SnapshotReader>(image.snapshots_->store(), *image.file_, snapshot_id);
  if (!reader->held()) {
    *error = "image file '" + image.keys_.file + "' has no snapshot " + std::to_string(snapshot_id);
    return nullptr;
  }
  CreationKeys keys = image.keys_;
  keys.read_only = true;
  std::unique_ptr<ImageDevice> device(
      new ImageDevice(name, keys, pairs, keys.async ? workers : nullptr));
  device->file_ = image.file_;
  device->shown_store_ = image.snapshots_;
  device->reader_ = std::move(reader);
  device->executor_ = std::make_unique<DiskExecutor>(*device->file_, Describe(name, identity, true),
                                                     device->reader_.get());
  return device;
}

ssc::Pairs ImageDevice::InfoPairs() const {
  ssc::Pairs pairs = pairs_;
  pairs.emplace_back("DataPath", keys_.file);
  pairs.emplace_back("Size", std::to_string(file_->blocks() * kBlockSize));
  // The size in MiB, as clients that size devices in megabytes read it.
  pairs.emplace_back("size", std::to_string((file_->blocks() * kBlockSize) >> 20));
  return pairs;
}

ssc::Status ImageDevice::Dispatch(ssc::LUMIVANE_SCSI_COMMAND* command,
                                  ssc::CompletionRoutine routine, void* context) {
  if (command == nullptr || routine == nullptr || command->m_Length < ssc::kScsiCommandLength) {
    return ssc::kStatusInvalidParameter;
  }
  // On a connection's reader only what the workers queue or the cache takes at once runs: a
  // device without workers waits for the disk on the caller's thread, which would give the disk
  // one command at a time, and an expose or hide waits for the service, which may close the
  // very session whose reader would wait.
  if ((command->m_DispatchFlags & ssc::kDispatchOnReader) != 0 &&
      (workers_ == nullptr || IsExposeOrHide(*command))) {
    return ssc::kStatusWouldWait;
  }
  {
    std::lock_guard<std::mutex> hold(flight_lock_);
    if (closing_) return ssc::kStatusDeviceBusy;
    ++in_flight_;
  }
  command->m_CompletionRoutine = routine;
  command->m_CompletionContext = context;
  command->m_RequestStatus = ssc::kRequestPending;
  const bool stamped = reservations_.Arrived(*command);
  // A read the system's cache holds is answered on the caller's thread: a hand-over to a worker
  // costs more than the read. So is a write the cache takes (WCE 1, no FUA, no snapshot to
  // save the old data into): a copy into the cache. A written-through WRITE is copied there too,
  // whether or not the device has workers, and joins the file's next flush, which a module
  // worker runs and which ends it: no thread waits for the disk per write, and the caller (the
  // mirror's connection reader that took a client's or a partner's write) goes on at once. One
  // that would wait for the disk goes to the workers, so that the caller's next commands do not
  // wait behind it.
  // An expose or hide waits for the service, and a hide for the commands in flight of the
  // snapshot's device, which may be queued for these very workers: it runs on the caller's
  // thread, so that hides at once cannot hold every worker.
  if (workers_ != nullptr && !stamped && !Screened(*command) &&
      executor_->ExecuteCachedRead(*command)) {
    Complete(command);
  } else if (workers_ != nullptr && !stamped && !Screened(*command) &&
             executor_->IsCachedWrite(*command) &&
             (snapshots_ == nullptr || !snapshots_->store().MaySaveOnWrite())) {
    executor_->Execute(*command);
    Complete(command);
  } else if (!stamped && !Screened(*command) && executor_->IsThroughWrite(*command) &&
             (snapshots_ == nullptr || !snapshots_->store().MaySaveOnWrite())) {
    const SharedFlush::Mark mark = file_->MarkBeforeCopy();
    if (executor_->CopyThroughWrite(*command)) {
      file_->JoinFlush(mark, &ImageDevice::Flushed, this, command);
    } else {
      Complete(command);
    }
  } else if (workers_ == nullptr || IsExposeOrHide(*command) ||
             !workers_->Post(&ImageDevice::RunQueued, this, command)) {
    Run(command);
  }
  return ssc::kStatusSuccess;
}

bool ImageDevice::Screened(const ssc::LUMIVANE_SCSI_COMMAND& command) const {
  return ssc::FindSessionEntry(command.m_SessionInfo) != nullptr && reservations_.Concerns(command);
}

void ImageDevice::RunQueued(void* device, void* command) {
  static_cast<ImageDevice*>(device)->Run(static_cast<ssc::LUMIVANE_SCSI_COMMAND*>(command));
}

void ImageDevice::Run(ssc::LUMIVANE_SCSI_COMMAND* command) {
  const ssc::SessionInfo* session = ssc::FindSessionEntry(command->m_SessionInfo);
  const bool reset = command->m_Function == ssc::kFunctionLogicalUnitReset ||
                     command->m_Function == ssc::kFunctionTargetReset;
  if (reset) reservations_.Reset();
  if (IsExposeOrHide(*command)) {
    reservations_.Settled(*command);
    ExposeOrHideSnapshot(*this, *command);
  } else if (reset || session == nullptr || !reservations_.Concerns(*command)) {
    reservations_.Settled(*command);
    executor_->Execute(*command);
  } else {
    // A command that runs is watched while it runs: PREEMPT AND ABORT waits for it.
    const Nexus nexus = NexusOf(*session);
    bool watched = false;
    if (!reservations_.Screen(*command, nexus, &watched)) executor_->Execute(*command);
    if (watched) reservations_.Ran(nexus);
  }
  Complete(command);
}

void ImageDevice::Flushed(void* device, void* command, os::ErrorCode flushed) {
  auto* self = static_cast<ImageDevice*>(device);
  auto* record = static_cast<ssc::LUMIVANE_SCSI_COMMAND*>(command);
  self->executor_->FinishThroughWrite(*record, flushed);
  self->Complete(record);
}

void ImageDevice::Complete(ssc::LUMIVANE_SCSI_COMMAND* command) {
  // The record belongs to its issuer again once the routine runs; read nothing of it after.
  const ssc::CompletionRoutine routine = command->m_CompletionRoutine;
  void* const context = command->m_CompletionContext;
  routine(context);
  std::lock_guard<std::mutex> hold(flight_lock_);
  if (--in_flight_ == 0) landed_.notify_all();
}

void ImageDevice::SessionEnded(const Nexus& nexus) {
  reservations_.SessionEnded(nexus);
  executor_->SessionEnded(nexus);
}

void ImageDevice::Drain() {
  std::unique_lock<std::mutex> hold(flight_lock_);
  closing_ = true;
  landed_.wait(hold, [this] { return in_flight_ == 0; });
}

os::ErrorCode ImageDevice::Extend(uint64_t megabytes) {
  // Counted in bytes, more would wrap to a smaller growth than asked.
  if (megabytes > (UINT64_MAX >> 20)) return os::kErrorInvalidParameter;
  if (shows_snapshot()) return os::kErrorWriteProtect;
  return file_->Extend(megabytes << 20);
}

}  // namespace image_device
