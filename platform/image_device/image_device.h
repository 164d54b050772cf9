// One open image device: its image file, the disk executor that runs its commands, and the
// commands in flight. A snapshot device is one of them too: a read-only device over one snapshot
// of an open image, sharing that image's file and snapshot store (which stay open until both
// devices have closed).
//
// Created by SscPort_Create and owned by the module's device list until SscPort_Close; its
// address is the handle the service holds. Dispatch, the sessions and the information calls may
// come from any thread at once; Close waits for the commands in flight and refuses new ones.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/image_device/creation_keys.h"
#include "platform/image_device/disk/disk_executor.h"
#include "platform/image_device/disk/image_file.h"
#include "platform/image_device/scsi/lun_reservations.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_api/scsi_command.h"
#include "platform/storage_service/plugin_api/session_info.h"
#include "platform/storage_service/plugin_api/status.h"

namespace image_device {

class CommandWorkers;
class SnapshotRequests;

// What every device of the module reports in INQUIRY (from the module's initialisation keys).
struct ProductIdentity {
  std::string vendor = "LUMIVANE";
  std::string product = "Image device";
  std::string revision = "0001";
};

class ImageDevice {
 public:
  // Opens the image named by `keys`. On failure returns null and sets `error` to a text that
  // names the file and the reason.
  static std::unique_ptr<ImageDevice> Open(const std::string& name, const CreationKeys& keys,
                                           const ssc::Pairs& pairs,
                                           const ProductIdentity& identity,
                                           CommandWorkers* workers, std::string* error);
  // A read-only device over snapshot `snapshot_id` of `image`. On failure returns null and sets
  // `error` (an image without snapshots, an unknown snapshot).
  // Where an image keeps the reservations that persist through power loss: beside it, hidden.
  static std::string ReservationsPathOf(const std::string& image_path);
  static std::unique_ptr<ImageDevice> OpenSnapshot(const std::string& name, ImageDevice& image,
                                                   uint32_t snapshot_id, const ssc::Pairs& pairs,
                                                   const ProductIdentity& identity,
                                                   CommandWorkers* workers, std::string* error);
  ~ImageDevice();
  ImageDevice(const ImageDevice&) = delete;
  ImageDevice& operator=(const ImageDevice&) = delete;

  const std::string& name() const { return name_; }
  const CreationKeys& keys() const { return keys_; }
  // The pairs enumeration and device information report: the creation pairs, then the data
  // path and the size in bytes.
  ssc::Pairs InfoPairs() const;

  // Starts the command (see SscPort_Dispatch): kStatusSuccess, or kStatusDeviceBusy when the
  // device is closing, kStatusInvalidParameter for a malformed record.
  ssc::Status Dispatch(ssc::LUMIVANE_SCSI_COMMAND* command, ssc::CompletionRoutine routine,
                       void* context);

  // Refuses new commands and returns once none is in flight.
  void Drain();

  // A session of the nexus logged in to a target of the device, or ended: the reservations of
  // the device's logical unit and the reports of failed writebacks follow its sessions.
  void SessionStarted(const Nexus& nexus) { reservations_.SessionStarted(nexus); }
  void SessionEnded(const Nexus& nexus);

  // Grows the image by `megabytes` MiB; kErrorWriteProtect for a snapshot device.
  os::ErrorCode Extend(uint64_t megabytes);

  // Whether writes may now stay in the system's cache until SYNCHRONIZE CACHE.
  bool write_back() const { return file_->write_back(); }
  // Whether the device has a write-back cache to switch: any writable device but a snapshot's.
  bool cache_switchable() const { return !keys_.read_only && !shows_snapshot(); }
  // Switches write-back on or off (off flushes first): kErrorNotSupported for a read-only image
  // and for a snapshot device, which must not change how its image is written.
  os::ErrorCode SetWriteBack(bool on) {
    return shows_snapshot() ? os::kErrorNotSupported : file_->SetWriteBack(on);
  }
  // Puts what the system's cache holds of the image on the disk before a snapshot of the
  // storage beneath it: fails on a lost writeback this flush has not reported yet.
  os::ErrorCode FlushBeforeSnapshot() { return file_->Flush(prepare_flushes_); }
  // How often the image has been put on stable storage since it was opened.
  uint64_t flushes() const { return file_->flushes(); }
  // The device's snapshots; null for a read-only image, one made with "snapshots" "no" and a
  // snapshot device.
  SnapshotRequests* snapshots() { return snapshots_.get(); }
  // Whether the device shows a snapshot of another device's image.
  bool shows_snapshot() const { return reader_ != nullptr; }

 private:
  ImageDevice(std::string name, CreationKeys keys, ssc::Pairs pairs, CommandWorkers* workers);
  static DiskDescription Describe(const std::string& name, const ProductIdentity& identity,
                                  bool read_only);
  static void RunQueued(void* device, void* command);
  void Run(ssc::LUMIVANE_SCSI_COMMAND* command);
  // Ends a write that waited for the file's flush (SharedFlush::Done).
  static void Flushed(void* device, void* command, os::ErrorCode flushed);
  // Calls the command's completion routine and counts it landed.
  void Complete(ssc::LUMIVANE_SCSI_COMMAND* command);
  // Whether the unit's reservations must see the command before it runs.
  bool Screened(const ssc::LUMIVANE_SCSI_COMMAND& command) const;

  const std::string name_;
  const CreationKeys keys_;
  const ssc::Pairs pairs_;
  // Null: the commands run on the dispatching thread (a written-through WRITE's flush and end on
  // the module's workers).
  CommandWorkers* const workers_;
  std::shared_ptr<ImageFile> file_;
  SharedFlush::WholeFlushReader prepare_flushes_;  // FlushBeforeSnapshot's party
  std::shared_ptr<SnapshotRequests> snapshots_;
  // A snapshot device's: the store of the image it shows and the reader of its snapshot.
  std::shared_ptr<SnapshotRequests> shown_store_;
  std::unique_ptr<BlockReader> reader_;
  std::unique_ptr<DiskExecutor> executor_;
  LunReservations reservations_;

  std::mutex flight_lock_;
  std::condition_variable landed_;
  uint64_t in_flight_ = 0;  // guarded by flight_lock_
  bool closing_ = false;    // guarded by flight_lock_
};

}  // namespace image_device
