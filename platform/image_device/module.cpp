/*
 * Keeps the plug-in's shared state behind two locks: settings_lock_ covers the count, identity and
 * callback, devices_lock_ the list of open devices. The first Initialize takes the settings and
 * starts the workers, and the Finish that brings the count back to zero stops them. Devices enter
 * the list through Add, which takes ownership, and leave through Remove, which gives it back. Log
 * reads the atomic logger and takes neither lock, so it can be called while either is held.
 */
#include "platform/image_device/module.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "platform/image_device/disk/map_page_cache.h"
#include "platform/os/file_system.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/plugin_api/log_writer.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace image_device {
namespace {

// Workers for devices in asynchronous mode: enough to keep the disk busy, few enough to stay
// cheap when idle.
size_t WorkerCount() {
  // hardware_concurrency() may return 0 when it cannot tell; the clamp then gives 4, and 64
  // threads give 16.
  return std::clamp<size_t>(std::thread::hardware_concurrency(), 4, 16);
}

// A longer value is shortened without an error: width 4 turns "12345" into "1234". The value must
// not be null.
std::string Cut(const char* value, size_t width) {
  return std::string(value).substr(0, width);
}

}  // namespace

ImageModule& Module() {
  static ImageModule* const module = new ImageModule;  // lives as long as the library
  return *module;
}

ssc::Status ImageModule::Initialize(const ssc::NameValuePair* pairs, uint32_t count,
                                    ssc::ServiceCallback callback, void* context) {
  std::lock_guard<std::mutex> hold(settings_lock_);
  // Only the first caller's pairs, callback and context are used; a later call succeeds without
  // reading its own, yet is counted and needs its own Finish.
  if (++initializations_ > 1) return ssc::kStatusSuccess;
  identity_ = ProductIdentity{};
  callback_ = callback;
  callback_context_ = context;
  if (const char* v = ssc::FindValue(pairs, count, "vendorid")) identity_.vendor = Cut(v, 8);
  if (const char* v = ssc::FindValue(pairs, count, "productid")) identity_.product = Cut(v, 16);
  if (const char* v = ssc::FindValue(pairs, count, "revisionlevel")) identity_.revision = Cut(v, 4);
  if (const char* v = ssc::FindValue(pairs, count, ssc::kLoggerKey)) {
    // Stored before the first Log below, so that the messages of this initialisation go to it.
    logger_.store(ssc::ParseLoggerAddress(v));
  }
  // The memory the snapshots' maps may hold, whatever the images' sizes and snapshots.
  if (const char* v = ssc::FindValue(pairs, count, kSnapshotMapMemoryKey)) {
    const unsigned long long mib = std::strtoull(v, nullptr, 10);
    // Text without leading digits parses as 0 and takes the else branch. The upper bound keeps the
    // shifted budget below 2^40 bytes; "512" becomes 512 << 20 = 536870912.
    if (mib > 0 && mib < (uint64_t{1} << 20)) {
      MapPageCache::Shared().SetBudget(static_cast<size_t>(mib) << 20);
    } else {
      Log(ssc::kLogAlways, "%s '%s' is no number of MiB: the default %zu MiB is kept",
          kSnapshotMapMemoryKey, v, MapPageCache::kDefaultBudget >> 20);
    }
  }
  const os::ErrorCode started = workers_.Start(WorkerCount());
  if (started != os::kErrorSuccess) {
    // Takes the count back, so that the next call acts as the first again and retries the start.
    --initializations_;
    Log(ssc::kLogAlways, "cannot start the worker threads: %s", os::ErrorText(started).c_str());
    return ssc::kStatusUnsuccessful;
  }
  Log(ssc::kLogInfo, "initialised: vendor '%s', product '%s', revision '%s'",
      identity_.vendor.c_str(), identity_.product.c_str(), identity_.revision.c_str());
  return ssc::kStatusSuccess;
}

void ImageModule::Finish() {
  std::lock_guard<std::mutex> hold(settings_lock_);
  if (initializations_ == 0) return;
  if (--initializations_ > 0) return;
  workers_.Stop();
}

uint32_t ImageModule::AskService(uint32_t code, const void* input, uint32_t length) {
  ssc::ServiceCallback callback = nullptr;
  void* context = nullptr;
  {
    std::lock_guard<std::mutex> hold(settings_lock_);
    callback = callback_;
    context = callback_context_;
  }
  // From here on the lock is released: a callback that came back into identity() or AskService
  // would otherwise block on settings_lock_, which is not recursive.
  if (callback == nullptr) return ssc::kCallbackNotSupported;
  return callback(context, code, input, length, nullptr, 0, nullptr);
}

ProductIdentity ImageModule::identity() const {
  std::lock_guard<std::mutex> hold(settings_lock_);
  return identity_;
}

void ImageModule::ReportSnapshotDamage(const std::string& file, uint32_t id,
                                       const std::string& what) {
  Log(ssc::kLogAlways, "snapshot %u of image file '%s' is damaged: %s; it reads as an error",
      id, file.c_str(), what.c_str());
  const std::string number = std::to_string(id);
  // The array and the strings it points to live until this function returns, so the report is
  // valid only during the call.
  const char* texts[] = {file.c_str(), number.c_str(), what.c_str()};
  ssc::EventReport report{};
  report.EventCode = kSnapshotDamagedEvent;
  report.EventType = kEventError;
  report.Parameters = texts;
  report.ParameterCount = 3;
  AskService(ssc::LV_CALLBACK_REPORT_EVENT, &report, sizeof report);
}

void ImageModule::Log(int severity, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  ssc::WriteLogV(logger_.load(), severity, ssc::kLogCategoryStorage, kDeviceTypeName, format,
                 arguments);
  va_end(arguments);
}

ssc::Status ImageModule::Add(std::unique_ptr<ImageDevice> device) {
  std::lock_guard<std::mutex> hold(devices_lock_);
  for (const auto& open : devices_) {
    // A new snapshot device is compared with nothing, and listed snapshot devices are passed over
    // below: they share their image's file, which would otherwise count as a clash.
    if (device->shows_snapshot()) break;
    if (open->shows_snapshot()) continue;
    if (ssc::EqualsNoCase(open->name(), device->name()) ||
        ssc::EqualsNoCase(open->keys().file, device->keys().file)) {
      return ssc::kStatusDeviceBusy;
    }
  }
  devices_.push_back(std::move(device));
  return ssc::kStatusSuccess;
}

std::unique_ptr<ImageDevice> ImageModule::Remove(const void* handle) {
  std::lock_guard<std::mutex> hold(devices_lock_);
  auto it = std::find_if(devices_.begin(), devices_.end(),
                         [handle](const auto& d) { return d.get() == handle; });
  if (it == devices_.end()) return nullptr;
  // Moved out first, since erase would destroy the device. The caller then destroys it after
  // devices_lock_ is released.
  std::unique_ptr<ImageDevice> device = std::move(*it);
  devices_.erase(it);
  return device;
}

os::ErrorCode ImageModule::RemoveUnusedImage(const std::string& host_path) {
  std::lock_guard<std::mutex> hold(devices_lock_);
  for (const auto& open : devices_) {
    const os::HostPath file = os::ToHostPath(open->keys().file);
    // Snapshot devices count here too, as they also use the image file. A listed path that does
    // not convert cannot match.
    if (file && file.path == host_path) return os::kErrorSharingViolation;
  }
  return os::RemoveFile(host_path);
}

std::vector<ssc::DeviceListing> ImageModule::Listings() {
  std::lock_guard<std::mutex> hold(devices_lock_);
  std::vector<ssc::DeviceListing> listings;
  for (const auto& device : devices_) {
    if (!device->shows_snapshot()) listings.push_back({device->name(), device->InfoPairs()});
  }
  return listings;
}

}  // namespace image_device
