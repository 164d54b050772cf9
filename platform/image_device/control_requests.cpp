/*
 * Answers control requests, given as name and value pairs, for the module as a whole and for one
 * open device. A module request is recognised by a name found anywhere in the pairs, a device
 * request by the name of its first pair, after the device's snapshot handler has been asked.
 * Helpers do the work and return a text, "Completed" or one starting with "Failed:", which is sent
 * back in the answer, while details go to the module's log. A request that matches nothing returns
 * kStatusNotImplemented.
 */
#include "platform/image_device/control_requests.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "platform/image_device/image_device.h"
#include "platform/image_device/module.h"
#include "platform/image_device/plain_header.h"
#include "platform/image_device/disk/snapshot_store.h"
#include "platform/image_device/portal_targets.h"
#include "platform/image_device/snapshot_requests.h"
#include "platform/os/file.h"
#include "platform/os/file_system.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/plugin_api/entry_points.h"
#include "platform/storage_service/plugin_api/log_writer.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace image_device {
namespace {

// RemoveHeader recognises success by comparing RemoveImage's answer with this text, so it is more
// than a message.
constexpr char kCompleted[] = "Completed";
constexpr char kCannotComplete[] = "Failed: operation cannot be completed.";
constexpr char kNoSpace[] = "Failed: There is not enough space on the disk.";

// A missing name counts as not set, and so does any value other than the three below: "on" or "2"
// leaves the option off.
bool IsSet(const ssc::NameValuePair* pairs, uint32_t count, const char* name) {
  const char* value = ssc::FindValue(pairs, count, name);
  return value != nullptr &&
         (ssc::EqualsNoCase(value, "true") || ssc::EqualsNoCase(value, "yes") ||
          ssc::EqualsNoCase(value, "1"));
}

// Accepts plain decimal digits and nothing else: "10" gives 10, while "10MB", "-1", " 10" and a
// number beyond 64 bits are refused. Zero is accepted, so a caller that cannot use it must check
// for it, as CreateImage does.
bool ParseCount(const char* text, uint64_t* value) {
  if (text == nullptr || *text == '\0') return false;
  const std::string_view view(text);
  auto [end, result] = std::from_chars(view.data(), view.data() + view.size(), *value);
  return result == std::errc() && end == view.data() + view.size();
}

// Creates the image file: a hole of the size (sparse), or the space reserved (flat).
std::string CreateImage(const std::string& windows_path, const ssc::NameValuePair* pairs,
                        uint32_t count) {
  ImageModule& module = Module();
  uint64_t megabytes = 0;
  if (!ParseCount(ssc::FindValue(pairs, count, "Size"), &megabytes) || megabytes == 0) {
    module.Log(ssc::kLogAlways, "cannot create image '%s': no size in MiB given",
               windows_path.c_str());
    return "Failed: incomplete parameters set.";
  }
  // Unsupported options are refused before anything is created, so the caller does not get a plain
  // image in place of the one asked for.
  if (IsSet(pairs, count, "Encrypted")) return "Failed: encryption is not supported.";
  if (IsSet(pairs, count, "Compressed")) return "Failed: compression is not supported.";
  const os::HostPath host = os::ToHostPath(windows_path);
  if (!host) {
    module.Log(ssc::kLogAlways, "cannot create image: %s", host.reason.c_str());
    return "Failed: invalid path provided";
  }
  // A file ends at most at the largest signed 64-bit offset; counted in bytes, a larger size
  // would wrap to a small or empty image reported as made.
  if (megabytes > (static_cast<uint64_t>(INT64_MAX) >> 20)) {
    module.Log(ssc::kLogAlways, "cannot create image '%s': %llu MB is more than a file can hold",
               windows_path.c_str(), static_cast<unsigned long long>(megabytes));
    return "Failed: the size is too large.";
  }
  // Checked before the file is opened, so that a folder leading elsewhere does not get a new file.
  if (!os::FolderStaysInVolume(host.path)) {
    module.Log(ssc::kLogAlways, "cannot create image '%s': its folder leads out of the volume",
               windows_path.c_str());
    return "Failed: invalid path provided";
  }
  // The limit above is 2^43 - 1 = 8796093022207, so the shift gives at most 2^63 - 2^20 and cannot
  // wrap. A size of 10 becomes 10485760 bytes.
  const uint64_t bytes = megabytes << 20;
  const bool flat = IsSet(pairs, count, "Flat");
  // Only a flat image reserves its space now; a sparse one may be larger than the free space. This
  // is an early test: if the query fails it is skipped, and Allocate below still reports a full
  // disk.
  if (flat) {
    os::DiskSpace space;
    // Keeps the final slash: "/a/b/x.img" gives "/a/b/". The folder is asked because the file does
    // not exist yet.
    const std::string folder = host.path.substr(0, host.path.find_last_of('/') + 1);
    if (os::QueryDiskSpace(folder, &space) == os::kErrorSuccess && space.free_to_caller < bytes) {
      module.Log(ssc::kLogAlways, "not enough free space for '%s' (%llu MB)", windows_path.c_str(),
                 static_cast<unsigned long long>(megabytes));
      return kNoSpace;
    }
  }
  os::File file;
  // kCreateNew makes the test for an existing file and the creation one step, so two requests for
  // the same name cannot both succeed.
  os::ErrorCode error = file.Open(host.path, os::kAccessReadWrite, os::kShareNone,
                                  os::FileDisposition::kCreateNew);
  // Returns before the cleanup below, which would otherwise delete the snapshots and reservations
  // of the image that is already there.
  if (error == os::kErrorFileExists) {
    module.Log(ssc::kLogAlways, "file '%s' already exists", windows_path.c_str());
    return "Failed: file already exists";
  }
  // Snapshots and reservations an earlier image of this name left must not become the new
  // image's.
  if (error == os::kErrorSuccess) {
    RemoveSnapshotFolder(host.path);
    os::RemoveFile(ImageDevice::ReservationsPathOf(host.path));
  }
  // The error carries through: after a failed open this step is skipped and the first error is the
  // one reported.
  if (error == os::kErrorSuccess) error = flat ? file.Allocate(bytes) : file.SetEnd(bytes);
  if (error != os::kErrorSuccess) {
    module.Log(ssc::kLogAlways, "cannot create image '%s' (%s): %s", windows_path.c_str(),
               host.path.c_str(), os::ErrorText(error).c_str());
    // An open file here is one this call created, so a partly made image is deleted and the name
    // becomes free again. When the open itself failed, nothing is removed, because whatever is at
    // the path is not ours.
    if (file.IsOpen()) {
      file.Close();
      os::RemoveFile(host.path);
    }
    if (error == os::kErrorDiskFull || error == os::kErrorHandleDiskFull) return kNoSpace;
    return "Failed: operation cannot be completed (error " + std::to_string(error) + ")";
  }
  module.Log(ssc::kLogInfo, "created image '%s': %llu MB, %s", windows_path.c_str(),
             static_cast<unsigned long long>(megabytes), flat ? "flat" : "sparse");
  return kCompleted;
}

// The value is the amount to add in MB, not the new size. A missing or malformed value fails
// without reaching the device; zero is passed on to it.
std::string Extend(ImageDevice& device, const char* value) {
  uint64_t megabytes = 0;
  if (!ParseCount(value, &megabytes)) return kCannotComplete;
  const os::ErrorCode error = device.Extend(megabytes);
  if (error == os::kErrorSuccess) return kCompleted;
  Module().Log(ssc::kLogAlways, "cannot extend '%s' by %llu MB: %s", device.name().c_str(),
               static_cast<unsigned long long>(megabytes), os::ErrorText(error).c_str());
  return error == os::kErrorDiskFull ? kNoSpace : kCannotComplete;
}

// Deletes an image file that no open device uses, inside the volumes only.
std::string RemoveImage(const std::string& windows_path) {
  ImageModule& module = Module();
  const os::HostPath host = os::ToHostPath(windows_path);
  if (!host) {
    module.Log(ssc::kLogAlways, "cannot remove image: %s", host.reason.c_str());
    return "Failed: invalid path provided";
  }
  if (!os::FolderStaysInVolume(host.path)) {
    module.Log(ssc::kLogAlways, "cannot remove image '%s': its folder leads out of the volume",
               windows_path.c_str());
    return "Failed: invalid path provided";
  }
  // The device check and the deletion are left to the module; an image in use comes back as a
  // sharing violation.
  const os::ErrorCode error = module.RemoveUnusedImage(host.path);
  if (error == os::kErrorSuccess) {
    // The side files go only after the image itself is gone. A refused removal must leave them,
    // since a device may still be using them.
    RemoveSnapshotFolder(host.path);
    os::RemoveFile(ImageDevice::ReservationsPathOf(host.path));
    module.Log(ssc::kLogInfo, "removed image '%s'", windows_path.c_str());
    return kCompleted;
  }
  module.Log(ssc::kLogAlways, "cannot remove image '%s': %s", windows_path.c_str(), os::ErrorText(error).c_str());
  if (error == os::kErrorSharingViolation) return "Failed: the image is used by a device";
  // RemoveHeader compares against this exact text, so both places must change together.
  if (error == os::kErrorFileNotFound) return "Failed: file not found";
  return "Failed: operation cannot be completed (error " + std::to_string(error) + ")";
}

// Deletes the image a plain header names, then the header itself; a header whose image has
// gone already is deleted all the same.
std::string RemoveHeader(const std::string& windows_path) {
  std::string error;
  // The header is read first because it is the only source of the image's path; an unreadable
  // header therefore stops the request with nothing deleted.
  const std::optional<PlainHeader> header = ReadPlainHeader(windows_path, &error);
  if (!header) {
    Module().Log(ssc::kLogAlways, "cannot remove the image header: %s", error.c_str());
    return "Failed: " + error;
  }
  // The image goes first and the header last. If the image cannot be deleted, for example because
  // a device uses it, the header stays and still names it, so the request can be repeated.
  const std::string image = RemoveImage(header->file);
  if (image != kCompleted && image != "Failed: file not found") return image;
  const os::HostPath host = os::ToHostPath(windows_path);
  // RemoveImage has checked the folder of the image only; the header may lie in another one and
  // gets its own check.
  if (!os::FolderStaysInVolume(host.path)) return "Failed: invalid path provided";
  const os::ErrorCode removed = os::RemoveFile(host.path);
  // A header that has disappeared in the meantime counts as removed.
  if (removed != os::kErrorSuccess && removed != os::kErrorFileNotFound) {
    return "Failed: cannot delete the header '" + windows_path + "': " + os::ErrorText(removed);
  }
  Module().Log(ssc::kLogInfo, "removed the image header '%s'", windows_path.c_str());
  return kCompleted;
}

// Cache modes of "StorageGetCacheSettings": none, write-back, write-through.
constexpr char kCacheNone[] = "0";
constexpr char kCacheWriteBack[] = "1";
constexpr char kCacheWriteThrough[] = "3";

// The system's page cache is the device's only cache, its first level: write-back while the
// device buffers its writes, write-through while it does not, none for a read-only device.
// There is no second level. The sizes are the system's, not the device's.
ssc::Pairs CacheSettings(const ImageDevice& device, const char* level) {
  // Only the exact text "2" selects the second level; a missing level or any other value is
  // answered as the first.
  const bool second_level = level != nullptr && std::string_view(level) == "2";
  const char* mode = kCacheNone;
  // A device whose cache cannot be switched keeps mode "0". For a switchable one, level "1" gives
  // "1" or "3" according to write_back(), while level "2" gives "0" in either case.
  if (!second_level && device.cache_switchable()) {
    mode = device.write_back() ? kCacheWriteBack : kCacheWriteThrough;
  }
  return {{"StorageGetCacheSettings", kCompleted},
          {"StorageCacheMode", mode},
          {"StorageCacheSize", "0"},
          {"StorageCacheBlockExpiryPeriod", "0"},
          {"StorageCurrentCacheSizeMB", "0"},
          {"StorageFlushes", std::to_string(device.flushes())}};
}

std::string SwitchCache(ImageDevice& device, bool on) {
  const os::ErrorCode error = device.SetWriteBack(on);
  if (error == os::kErrorSuccess) return kCompleted;
  Module().Log(ssc::kLogAlways, "cannot switch the write-back cache of '%s' %s: %s",
               device.name().c_str(), on ? "on" : "off", os::ErrorText(error).c_str());
  return kCannotComplete;
}

// A snapshot of the storage beneath the image must find its data on the disk.
std::string PrepareBeforeSnapshot(ImageDevice& device) {
  const os::ErrorCode error = device.FlushBeforeSnapshot();
  if (error == os::kErrorSuccess) return kCompleted;
  Module().Log(ssc::kLogAlways, "cannot flush '%s' before a snapshot: %s", device.name().c_str(),
               os::ErrorText(error).c_str());
  return kCannotComplete;
}

}  // namespace

// The tests run in a fixed order and the first name found wins, whatever its position in the
// pairs. For the image and RemoveHeader requests the value of that name is the path; the remaining
// pairs, such as "Size" and "Flat", are parameters.
ssc::Status ModuleControlRequest(const ssc::NameValuePair* pairs, uint32_t count, void* answer,
                                 uint32_t* length) {
  if (const char* path = ssc::FindValue(pairs, count, "CreateImage")) {
    return ssc::WriteAnswer({{"CreateImage", CreateImage(path, pairs, count)}}, answer, length);
  }
  if (const char* path = ssc::FindValue(pairs, count, "RemoveImage")) {
    return ssc::WriteAnswer({{"RemoveImage", RemoveImage(path)}}, answer, length);
  }
  if (const char* path = ssc::FindValue(pairs, count, "RemoveHeader")) {
    return ssc::WriteAnswer({{"RemoveHeader", RemoveHeader(path)}}, answer, length);
  }
  if (ssc::FindValue(pairs, count, "CreateHeader") != nullptr) {
    // An empty text means the header was made; otherwise it holds the reason. Unlike the image
    // requests, a failure here is returned as a refusal with a status and not as a "Failed:" text
    // in the answer.
    const std::string refused = CreatePlainHeader(pairs, count);
    if (!refused.empty()) {
      Module().Log(ssc::kLogAlways, "cannot create an image header: %s", refused.c_str());
      return ssc::WriteRefusal(ssc::kStatusUnsuccessful, "cannot create the image header: " + refused, answer, length);
    }
    return ssc::WriteAnswer({{"CreateHeader", kCompleted}}, answer, length);
  }
  if (ssc::FindValue(pairs, count, "GetTargets") != nullptr) {
    return ssc::WriteAnswer(PortalTargets(pairs, count), answer, length);
  }
  // Dispatch declines on a reader what would wait there (image_device.cpp).
  if (ssc::FindValue(pairs, count, ssc::kDispatchOnReaderRequest) != nullptr) {
    return ssc::WriteAnswer({{ssc::kDispatchOnReaderRequest, kCompleted}}, answer, length);
  }
  return ssc::kStatusNotImplemented;
}

ssc::Status DeviceControlRequest(ImageDevice& device, const ssc::NameValuePair* pairs,
                                 uint32_t count, void* answer, uint32_t* length) {
  // The request name is taken from the first pair, so there must be one with a name before it is
  // copied into a string.
  if (pairs == nullptr || count == 0 || pairs[0].name == nullptr) return ssc::kStatusNotImplemented;
  const std::string request = pairs[0].name;
  auto is = [&](const char* name) { return ssc::EqualsNoCase(request, name); };
  ssc::Pairs reply;
  // Asked before the names below, so a request the snapshot handler answers never reaches them.
  // When it returns false, the chain goes on.
  if (device.snapshots() != nullptr && device.snapshots()->Answer(pairs, count, &reply)) {
    return ssc::WriteAnswer(reply, answer, length);
  }
  if (is("ListDeviceFiles")) {
    reply = {{"Path", device.keys().file}};
  } else if (is("GetType")) {
    reply = {{"Type", kDeviceTypeName}};
  } else if (is("AvailableActions")) {
    reply = {{"AvailableActions", ""}};
  } else if (is("Extend")) {
    // The amount is the value of the request's own pair, so "Extend" = "100" adds 100 MB.
    reply = {{"Extend", Extend(device, pairs[0].value)}};
  } else if (is("StorageFeaturesInfo")) {
    reply = {{"StorageFeaturesInfo", kCompleted},
             {"StorageIsExtendSupported", "Yes"},
             {"StorageIsSnapshotSupported", device.snapshots() != nullptr ? "Yes" : "No"}};
  } else if (is("StorageGetCacheSettings")) {
    reply = CacheSettings(device, ssc::FindValue(pairs, count, "CacheLevel"));
  } else if (is("StorageEnableCache") || is("StorageDisableCache")) {
    // The answer repeats the name as the caller spelled it, since names are matched without regard
    // to case. For "StorageDisableCache" the second test is false, which switches the cache off.
    reply = {{request, SwitchCache(device, is("StorageEnableCache"))}};
  } else if (is("PrepareBeforeSnapshot")) {
    // "VssCmd" says whether a shadow copy asks; the flush is the same either way.
    reply = {{"PrepareBeforeSnapshot", PrepareBeforeSnapshot(device)}};
  } else {
    return ssc::kStatusNotImplemented;
  }
  return ssc::WriteAnswer(reply, answer, length);
}

}  // namespace image_device
