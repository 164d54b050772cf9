/*
 * Turns a list of name/value pairs into a new XML header held by the document. ReadSettings first
 * gathers the pairs into one Settings value, without touching the document; CreateFromParameters
 * then closes what was open, creates the store and adds the device, its caches and the plug-in's
 * node in that order, since caches attach to the device. Settings borrows the caller's strings, so
 * the pairs must stay alive until creation returns. Once the new store is in place, a failed step
 * closes the document again and reports the errno of that step.
 */
#include "mirror_plugin/header/creation_parameters.h"

#include <strings.h>

#include <cinttypes>
#include <optional>
#include <cstring>
#include <string_view>

#include "mirror_plugin/header/header_document.h"
#include "mirror_plugin/header/header_enums.h"
#include "mirror_plugin/header/header_limits.h"
#include "mirror_plugin/header/header_store.h"
#include "mirror_plugin/runtime/errno_values.h"
#include "mirror_plugin/runtime/request_number.h"
#include "mirror_plugin/runtime/text_functions.h"
#include "platform/storage_service/plugin_api/name_value.h"

namespace duplane {
namespace {

constexpr int32_t kStorageTypeRam = 0;

// One cache level as requested. A null `mode` means that no cache was asked for, whatever the
// other fields hold; numbers not given stay 0.
struct CacheSettings {
  const char* mode = nullptr;
  uint64_t size_mb = 0;
  uint64_t flags = 0;
  uint32_t expiry_ms = 0;
  uint32_t max_pending = 0;
  uint32_t min_pending = 0;
};

// Defaults stand where no pair names the field. The text members point into the caller's pairs or
// to literals and are not owned.
struct Settings {
  const char* name = nullptr;
  const char* plugin = nullptr;
  const char* file = nullptr;
  uint64_t size_mb = 0;
  uint64_t offset = 0;
  uint32_t sector_size = 0;
  uint32_t physical_sector_size = 0;
  const char* vendor = "LUMIVANE";
  const char* product = "LUMIVANE        ";
  const char* revision = "0001";
  const char* serial = nullptr;
  const char* eui64 = nullptr;
  CacheSettings l1;
  CacheSettings l2;
  const char* storage = nullptr;
  bool valid = true;  // false when a number did not fit its field
};

// A number of the field's width into `*out`; a value that is none (request_number.h) leaves it
// and clears `*valid`.
template <typename Field>
void Scan(const char* value, Field* out, bool* valid) {
  // A number pair with a null value counts as not given: the default stays and the settings remain
  // valid.
  if (value == nullptr) return;
  if (const std::optional<Field> number = ReadRequestNumberAs<Field>(value)) {
    *out = *number;
  } else {
    *valid = false;
  }
}

// Matches `name` after removing `prefix`, ignoring letter case: "L2CacheSizeMB" with prefix "L2"
// is compared as "CacheSizeMB". The empty prefix used for the first level matches all names.
// Unknown keys are ignored without clearing `*valid`.
void ReadCache(const char* name, const char* value, const char* prefix, CacheSettings& cache,
               bool* valid) {
  const size_t skip = std::strlen(prefix);
  if (strncasecmp(name, prefix, skip) != 0) return;
  const char* key = name + skip;
  if (strcasecmp(key, "CacheMode") == 0) cache.mode = value;
  else if (strcasecmp(key, "CacheSizeMB") == 0) Scan(value, &cache.size_mb, valid);
  else if (strcasecmp(key, "CacheFlags") == 0) Scan(value, &cache.flags, valid);
  else if (strcasecmp(key, "CacheBlockExpiryPeriodMS") == 0) Scan(value, &cache.expiry_ms, valid);
  else if (strcasecmp(key, "CacheMaxPendingCallbacks") == 0) Scan(value, &cache.max_pending, valid);
  else if (strcasecmp(key, "CacheMinPendingCallbacks") == 0) Scan(value, &cache.min_pending, valid);
}

Settings ReadSettings(const ssc::NameValuePair* pairs, uint32_t count) {
  Settings settings;
  // A count of 0 means that the list ends at its first null name; with a nonzero count a null name
  // still ends it early. Null `pairs` gives the defaults. When a name occurs twice the later text
  // or number wins, but one bad number keeps `valid` false.
  for (uint32_t i = 0; pairs != nullptr && (count == 0 || i < count); ++i) {
    const char* name = pairs[i].name;
    const char* value = pairs[i].value;
    if (name == nullptr) break;
    const auto is = [name](const char* key) { return strcasecmp(name, key) == 0; };
    // Unlike numbers, a text pair with a null value replaces the default, so a null "vendor" later
    // gives a zero-filled field.
    if (is("name")) settings.name = value;
    else if (is("plugin")) settings.plugin = value;
    else if (is("file")) settings.file = value;
    else if (is("size")) Scan(value, &settings.size_mb, &settings.valid);
    else if (is("offset")) Scan(value, &settings.offset, &settings.valid);
    else if (is("sectorSize")) Scan(value, &settings.sector_size, &settings.valid);
    else if (is("psectorSize")) Scan(value, &settings.physical_sector_size, &settings.valid);
    else if (is("vendor")) settings.vendor = value;
    else if (is("product")) settings.product = value;
    else if (is("revision")) settings.revision = value;
    else if (is("serial")) settings.serial = value;
    else if (is("eui64")) settings.eui64 = value;
    else if (is("storage")) settings.storage = value;
    else if (strncasecmp(name, "L2", 2) == 0)
      ReadCache(name, value, "L2", settings.l2, &settings.valid);
    else ReadCache(name, value, "", settings.l1, &settings.valid);
  }
  return settings;
}

// Cuts long text at `width` and fills the rest with zeros: "ABC" in a field of 8 is followed by
// five zero bytes. Text of the full width leaves no terminating zero, so the field must be read by
// its width.
void CopyField(char* field, size_t width, const char* text) {
  std::memset(field, 0, width);
  if (text != nullptr) std::memcpy(field, text, strnlen(text, width));
}

// Filters out "none" before ParseCacheMode, which would answer -1 for it and so fail the creation.
bool WantsCache(const CacheSettings& cache) {
  return cache.mode != nullptr && std::strcmp(cache.mode, "none") != 0;
}

}  // namespace

int32_t GetStorageKind(const char* path) {
  if (path == nullptr) return -1;
  const std::string_view text = path;
  const auto starts = [&](std::string_view prefix) {
    return text.size() >= prefix.size() &&
           strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
  };
  // The device prefixes are tested before the folder rule, which would otherwise see their
  // backslashes and report a folder or file. The "iqn." test likewise precedes the extension rule,
  // as such names contain a dot.
  if (starts("\\\\.\\") || starts("\\\\?\\")) return 1;
  if (text == "RAM") return kStorageTypeRam;
  if (starts("iqn.")) return kStorageTypeRemote;
  std::string_view rest = text;
  // Drops a drive prefix so that it does not count as part of a bare name: "C:vol1" is judged as
  // "vol1", and "C:" alone leaves an empty name and gives -1.
  if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
  const size_t slash = rest.find_last_of("\\/");
  const bool has_folder = slash != std::string_view::npos;
  const std::string_view name = has_folder ? rest.substr(slash + 1) : rest;
  // Only the last path component is searched for a dot: "/a.b/c" is a folder (4), "/a/c.img" a
  // file, and "c.img" without a folder gives -1.
  const bool has_extension = name.find('.') != std::string_view::npos;
  if (has_folder) return has_extension ? kStorageTypeFile : 4;
  if (!name.empty() && !has_extension) return kStorageTypeDevice;
  return -1;
}

int32_t ParseCacheMode(const char* text) {
  if (text == nullptr) return -1;
  if (strcasecmp(text, "wb") == 0) return 1;
  if (strcasecmp(text, "wt") == 0) return 0;
  return -1;
}

int HeaderDocument::CreateFromParameters(const char* path, const ssc::NameValuePair* pairs,
                                         uint32_t count) {
  if (path == nullptr || path[0] == '\0') return FailWith(errno_value::kInvalid);
  // The pairs are read and checked before the lock is taken and the old document closed, so a
  // malformed number leaves the open document as it was.
  const Settings settings = ReadSettings(pairs, count);
  if (!settings.valid) return FailWith(errno_value::kInvalid);
  CountingCriticalSectionGuard hold(&lock_);
  if (CloseLocked() != 0) return -1;
  std::unique_ptr<HeaderStore> store = MakeXmlHeaderStore();
  if (!store) return -1;
  store_ = store.release();
  // Common exit for failures after the store is set. errno is saved first because closing may
  // change it, and it is then reported through FailWith.
  const auto failed = [this] {
    const int error = errno;
    CloseLocked();
    return FailWith(error);
  };
  // The device's data lies behind `offset` in its storage: a storage smaller than its offset
  // holds no device at all.
  const uint64_t storage_bytes = settings.size_mb * kMiB;
  // The product above may have wrapped, which is defined for unsigned values; the first test
  // refuses that case before the product is used. An offset equal to the size passes and gives a
  // device of 0 bytes. A size of 100 with an offset of one kMiB leaves 99 kMiB.
  if (settings.size_mb > UINT64_MAX / kMiB || settings.offset > storage_bytes) {
    errno = errno_value::kInvalid;
    return failed();
  }
  const uint64_t device_bytes = storage_bytes - settings.offset;
  if (store_->Create(path) != 0 || SetSignature(kHeaderSignature) != 0 ||
      SetVersion(kHeaderVersion) != 0 || SetActive(true, true) != 0) {
    return failed();
  }
  if (settings.plugin != nullptr && SetDevicePlugin(settings.plugin) != 0) return failed();
  // The plug-in's name stands in for a missing device name; when both are missing, creation fails
  // below, before a device is added.
  const char* device_name = settings.name != nullptr ? settings.name : settings.plugin;
  if (device_name != nullptr && SetDeviceName(device_name) != 0) return failed();

  InquiryRecord inquiry{};
  CopyField(inquiry.vendor, sizeof inquiry.vendor, settings.vendor);
  CopyField(inquiry.product, sizeof inquiry.product, settings.product);
  CopyField(inquiry.revision, sizeof inquiry.revision, settings.revision);
  // One byte less than the field is offered, so the last byte of the serial stays zero and the
  // text is always terminated.
  CopyField(inquiry.serial, sizeof inquiry.serial - 1, settings.serial);
  // A result of 0 means that the text was not converted. If errno was left at 0, kInvalid is set
  // so that the failure still carries a code.
  if (settings.eui64 != nullptr &&
      HexTextToBytes(settings.eui64, std::strlen(settings.eui64), inquiry.eui64) == 0) {
    if (errno == 0) errno = errno_value::kInvalid;
    return failed();
  }
  DiskGeometry geometry{};
  geometry.sector_size = settings.sector_size;
  geometry.physical_sector_size = settings.physical_sector_size;
  if (device_name == nullptr) {
    errno = errno_value::kInvalid;
    return failed();
  }
  HeaderNodeRef device = AddDeviceStorage(device_name, 0, device_bytes, &inquiry, &geometry);
  if (device.empty()) return failed();

  // Creates the storage that holds the cached data, then attaches it to the device at the given
  // level with the same byte count. An unknown mode is refused, and so is a null name, as happens
  // for a second-level cache without a "storage" pair. The errno set here is picked up by
  // `failed`.
  const auto add_cache = [&](const CacheSettings& cache, uint32_t level, int32_t type,
                             const char* name) {
    const int32_t mode = ParseCacheMode(cache.mode);
    if (mode == -1 || name == nullptr) return FailWith(errno_value::kInvalid);
    const uint64_t bytes = cache.size_mb * kMiB;
    HeaderNodeRef holder = AddSystemStorage(type, name, 0, bytes, 0, true);
    if (holder.empty()) return -1;
    return device
                   .AddCache(holder, bytes, level, mode, cache.flags, cache.expiry_ms,
                             cache.max_pending, cache.min_pending)
                   .empty()
               ? -1
               : 0;
  };
  // The first level lives in a RAM storage, the second on the device named by "storage"; its type
  // is fixed here and not derived from the path.
  if (WantsCache(settings.l1) && add_cache(settings.l1, 1, kStorageTypeRam, "RAM") != 0) {
    return failed();
  }
  if (WantsCache(settings.l2) &&
      add_cache(settings.l2, 2, kStorageTypeDevice, settings.storage) != 0) {
    return failed();
  }
  // The node exists only for a named plug-in, so "file" has no effect without "plugin".
  if (settings.plugin != nullptr) {
    HeaderNodeRef node = AddNode(settings.plugin, nullptr, 0);
    if (node.empty()) return failed();
    if (settings.file != nullptr) {
      const int32_t kind = GetStorageKind(settings.file);
      if (kind == -1) {
        errno = errno_value::kInvalid;
        return failed();
      }
      // The backing storage gets the size left after the offset, with the offset passed
      // separately; the reference then ties it to the node.
      HeaderNodeRef storage =
          AddSystemStorage(kind, settings.file, 0, device_bytes, settings.offset, true);
      if (storage.empty() || node.AddStorageRef(storage).empty()) return failed();
    }
  }
  return 0;
}

}  // namespace duplane
