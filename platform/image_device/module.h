// The image device module's process-wide state: its initialisation (counted), the service's
// logger and callback, the identity its devices report, its worker threads and the list of open
// devices. One instance, reached through Module(); every member is safe from any thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/image_device/command_workers.h"
#include "platform/image_device/image_device.h"
#include "platform/os/error.h"
#include "platform/storage_service/plugin_api/logger.h"
#include "platform/storage_service/plugin_api/name_value.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_api/service_callback.h"

namespace image_device {

// The device type name, as SscPort_Query and "GetType" give it.
inline constexpr char kDeviceTypeName[] = "Vorlanset";
// The initialisation pair that bounds the memory of the snapshots' maps, in MiB.
inline constexpr char kSnapshotMapMemoryKey[] = "snapshotmapmemorymib";
// The event of a snapshot found damaged (an error): the image file, the snapshot's id and what
// is wrong.
inline constexpr uint16_t kSnapshotDamagedEvent = 2101;
inline constexpr uint8_t kEventError = 3;

class ImageModule {
 public:
  // Counts an initialisation; the first reads the pairs and starts the workers.
  ssc::Status Initialize(const ssc::NameValuePair* pairs, uint32_t count,
                         ssc::ServiceCallback callback, void* context);
  // Takes one back; the last stops the workers.
  void Finish();

  ProductIdentity identity() const;
  CommandWorkers* workers() { return &workers_; }

  // A request to the service through the callback the first initialisation gave: its result,
  // or kCallbackNotSupported without one.
  uint32_t AskService(uint32_t code, const void* input, uint32_t length);

  // Logs a damaged snapshot and reports it to the service as an event.
  void ReportSnapshotDamage(const std::string& file, uint32_t id, const std::string& what);

  // Writes a statement to the service's log (log_writer.h severities).
  void Log(int severity, const char* format, ...) __attribute__((format(printf, 3, 4)));

  // The device list. Add refuses a name or a file already open (kStatusDeviceBusy); a snapshot
  // device shares its image's file and an internal name, and is not listed to the service.
  ssc::Status Add(std::unique_ptr<ImageDevice> device);
  // Takes the device off the list and hands it over; null for a handle not on the list.
  std::unique_ptr<ImageDevice> Remove(const void* handle);
  // Runs `use` on the listed device of that handle, under the list's lock; false when the
  // handle is not listed.
  template <typename Use>
  bool WithDevice(const void* handle, Use&& use) {
    std::lock_guard<std::mutex> hold(devices_lock_);
    for (auto& device : devices_) {
      if (device.get() == handle) {
        use(*device);
        return true;
      }
    }
    return false;
  }
  std::vector<ssc::DeviceListing> Listings();
  // Runs `use` on the listed device (not a snapshot device) whose image is at the Windows path
  // `file`, under the list's lock; false when none is.
  template <typename Use>
  bool WithImage(const std::string& file, Use&& use) {
    std::lock_guard<std::mutex> hold(devices_lock_);
    for (auto& device : devices_) {
      if (!device->shows_snapshot() && ssc::EqualsNoCase(device->keys().file, file)) {
        use(*device);
        return true;
      }
    }
    return false;
  }
  // Deletes the image file at `host_path` unless a listed device has it open (the check and the
  // deletion under the list's lock, so no device opens it in between). kErrorSharingViolation
  // for an open image.
  os::ErrorCode RemoveUnusedImage(const std::string& host_path);

 private:
  mutable std::mutex settings_lock_;
  int initializations_ = 0;                  // guarded by settings_lock_
  ProductIdentity identity_;                 // guarded by settings_lock_
  std::atomic<ssc::LoggerObject*> logger_{nullptr};
  ssc::ServiceCallback callback_ = nullptr;  // guarded by settings_lock_
  void* callback_context_ = nullptr;         // guarded by settings_lock_
  CommandWorkers workers_;

  std::mutex devices_lock_;
  std::vector<std::unique_ptr<ImageDevice>> devices_;  // guarded by devices_lock_
};

ImageModule& Module();

}  // namespace image_device
