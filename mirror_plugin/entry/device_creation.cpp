/*
 * Turns the name and value pairs of one creation request into an open device in the device list.
 * ReadPairs gathers the request into a CreationPairs, CreateDevice settles the path and the
 * geometry, and from then on one Attempt carries whatever has been taken. The list is visited
 * twice under its lock: first to reserve the name and file and choose a descriptor, at the end to
 * publish the device. Between the visits OpenImageDevice readies the image and opens it through
 * the plug-in, unless another storage or a header path was given. A step that stops the attempt
 * goes through Fail, which undoes only what the Attempt shows as held.
 */
#include "mirror_plugin/entry/device_creation.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <mutex>
#include <vector>

#include "mirror_plugin/browser/path_confinement.h"
#include "mirror_plugin/control/header_bridge.h"
#include "mirror_plugin/core/device_core.h"
#include "mirror_plugin/core/image_device_library.h"
#include "mirror_plugin/entry/device_list.h"
#include "mirror_plugin/entry/module_settings.h"
#include "mirror_plugin/header/header_names.h"
#include "mirror_plugin/runtime/request_number.h"
#include "mirror_plugin/runtime/service_log.h"
#include "mirror_plugin/runtime/trace_log.h"
#include "platform/os/dynamic_library.h"
#include "platform/os/file.h"
#include "platform/os/windows_path.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {
namespace {

constexpr char kFunction[] = "SscPort_Create";

// The has_ fields record that a pair was present, whatever its value: a "file" pair without a
// value still sets has_file and leaves the path empty. Fields whose pair is absent keep their
// defaults.
struct CreationPairs {
  std::string file;
  bool has_file = false;
  std::string storage;
  uint32_t geometry = 0;
  std::string serial_id;
  std::string own_target_name;
  DeviceFlags flags;
  bool has_header = false;
  bool has_internal_session = false;
  std::string alua_states;
  uint32_t smis_hidden = 0;
};

// A null value counts as no, so a flag named without a value is switched off rather than left at
// its default.
bool IsYes(const char* value) { return value != nullptr && ssc::EqualsNoCase(value, "yes"); }

// The pairs the creation reads; false when a text is longer than its 259 characters or a
// number does not fit its field.
bool ReadPairs(const ssc::NameValuePair* pairs, uint32_t count, CreationPairs* out) {
  // The list ends at `count` or at the first null name, whichever comes first. Names compare
  // without case, unknown ones are passed over here, and when a name is repeated the later pair
  // wins.
  for (uint32_t i = 0; pairs != nullptr && i < count && pairs[i].name != nullptr; ++i) {
    const char* name = pairs[i].name;
    const char* raw = pairs[i].value;
    const std::string value = raw != nullptr ? raw : "";
    auto is = [&](const char* key) { return ssc::EqualsNoCase(name, key); };
    std::string* text = nullptr;
    if (is("file")) {
      text = &out->file;
      out->has_file = true;
    } else if (is("storage")) {
      text = &out->storage;
    } else if (is("SerialId")) {
      text = &out->serial_id;
    } else if (is("OwnTargetName")) {
      text = &out->own_target_name;
    } else if (is("AluaNodeGroupStates")) {
      text = &out->alua_states;
    } else if (is("geometry") || is("SMISHidden")) {
      // Both numbers share one conversion, and a text that does not convert fails the whole
      // request instead of falling back to 0.
      const std::optional<uint32_t> number = ReadRequestNumberAs<uint32_t>(value.c_str());
      if (!number) {
        LogAlways("The value '%.40s' of '%s' is no number that the field takes.", value.c_str(),
                  name);
        return false;
      }
      (is("geometry") ? out->geometry : out->smis_hidden) = *number;
    } else if (is("buffering")) {
      out->flags.buffering = IsYes(raw);
    } else if (is("highavailability")) {
      out->flags.highavailability = IsYes(raw);
    } else if (is("asyncmode")) {
      out->flags.asyncmode = IsYes(raw);
    } else if (is("readonly")) {
      out->flags.readonly = IsYes(raw);
    } else if (is("header")) {
      // Only the presence is noted: OpenImageDevice replaces the value with the size it reads from
      // the image.
      out->has_header = true;
    } else if (is("InternalSession")) {
      out->has_internal_session = true;
    }
    // The length is checked once here for all the text pairs. `text` stays null for numbers and
    // flags, which are therefore not measured.
    if (text != nullptr) {
      if (value.size() > kPathCapacity) return false;
      *text = value;
    }
  }
  return true;
}

bool IsRawPath(const std::string& path) {
  return path.rfind("\\\\?\\", 0) == 0 || path.rfind("\\\\.\\", 0) == 0;
}

// Binds the nine entry points in their order; the first missing one is logged and its error
// returned.
uint32_t BindImageDevice(os::DynamicLibrary& library, ssc::StorageDeviceInterface* entry) {
  struct Binding {
    const char* name;
    void** slot;
  };
  const Binding bindings[] = {
      {"SscPort_Create", reinterpret_cast<void**>(&entry->m_funcSscPort_Create)},
      {"SscPort_Close", reinterpret_cast<void**>(&entry->m_funcSscPort_Close)},
      {"SscPort_Prepare", reinterpret_cast<void**>(&entry->m_funcSscPort_Prepare)},
      {"SscPort_Dispatch", reinterpret_cast<void**>(&entry->m_funcSscPort_Dispatch)},
      {"SscPort_CommandCompleted", reinterpret_cast<void**>(&entry->m_funcSscPort_CommandCompleted)},
      {"SscPort_ControlRequest", reinterpret_cast<void**>(&entry->m_funcSscPort_ControlRequest)},
      {"SscPort_RegisterSession", reinterpret_cast<void**>(&entry->m_funcSscPort_RegisterSession)},
      {"SscPort_UnregisterSession",
       reinterpret_cast<void**>(&entry->m_funcSscPort_UnregisterSession)},
      {"SscPort_GetDeviceInfo", reinterpret_cast<void**>(&entry->m_funcSscPort_GetDeviceInfo)},
  };
  // Binding stops at the first missing name, so the table may be left partly filled. That does no
  // harm, because Close is called through it only when `inner` is set, which needs all the entries
  // bound.
  for (const Binding& b : bindings) {
    *b.slot = library.Symbol(b.name);
    if (*b.slot == nullptr) {
      // The error is taken before the text is built and logged, since those calls could change the
      // thread's last error.
      const uint32_t error = os::ThreadError();
      const std::string text = std::string("%s: EXITing with failure, invalid pointer of imported ") +
                               b.name + "() function, error code %d";
      LogAlways(text.c_str(), kFunction, static_cast<int>(error));
      return error;
    }
  }
  return os::kErrorSuccess;
}

// Everything one creation holds until it has succeeded or given back all of it. The list's
// lock is held only to look at and change the list: the creation's own work runs under its
// reservation of the name and the file, so that requests for other devices are not held.
struct Attempt {
  explicit Attempt(DeviceList& devices) : list(devices) {}
  DeviceList& list;
  // Starts unlocked, and must be declared after `list`, from which it is initialised. If the lock
  // is still held when the Attempt goes out of scope it is released there, so the early returns
  // need no unlock.
  std::unique_lock<CriticalSection> locked{list.lock(), std::defer_lock};
  std::string reserved;                    // the name reserved in the list, while it is
  std::unique_ptr<DeviceDescriptor> made;  // a new descriptor, not yet in the list
  DeviceDescriptor* reused = nullptr;      // a listed descriptor without device, kept
  // Once this is set, Fail leaves the storage or inner device to it and no longer closes them
  // itself.
  std::unique_ptr<CHADevice> device;
  ssc::StorageDeviceInterface* storage = nullptr;
  ssc::StorageDeviceInterface entry{};
  ssc::DeviceHandle inner = nullptr;
  os::File image;

  // Null until the list has been searched; afterwards either `made` or `reused` is set. Moving
  // `made` into the list empties it, so the result must be fetched before that.
  DeviceDescriptor* descriptor() const { return made ? made.get() : reused; }
};

// Gives back what the attempt holds: the device object first (it closes what it was handed),
// then what no device took, then the descriptor it used, and clears the handle.
uint32_t Fail(Attempt& a, uint32_t status, const std::string& path, ssc::DeviceHandle* handle) {
  LogAlways("Create('%s') error (0x%x)!", path.c_str(), status);
  // At most one of the three branches applies. `storage` and `inner` are never both held, because
  // the image is opened only when no storage was named.
  if (a.device) {
    a.device->CloseDevice(a.descriptor(), 0);
    a.device.reset();
  } else if (a.storage != nullptr) {
    CHADevice::release_storage_device_interface(&a.storage);
  } else if (a.inner != nullptr) {
    a.entry.m_funcSscPort_Close(a.inner);
  }
  // Comes after the device is closed, because CloseDevice is handed this descriptor. A reused
  // descriptor is not touched: it belongs to the list and stays there without a device.
  a.made.reset();
  a.image.Close();
  // `reserved` is filled only after Reserve has succeeded, so a creation refused as a duplicate
  // does not end the reservation of the one that came first.
  if (!a.reserved.empty()) {
    // Failures during the list search arrive with the lock held, later ones without it. Locking a
    // unique_lock that already owns its mutex throws, hence the test.
    if (!a.locked.owns_lock()) a.locked.lock();
    a.list.EndReservation(a.reserved);
    a.reserved.clear();
  }
  if (handle != nullptr) *handle = nullptr;
  return status;
}

// Opens the image through the image-file plug-in, with the size of its header area and the
// header made when it has none. 0 or the status to fail with.
uint32_t OpenImageDevice(Attempt& a, const std::string& name, const std::string& given,
                         const std::string& resolved, const CreationPairs& p,
                         const ssc::NameValuePair* pairs, uint32_t count) {
  os::ErrorCode error = os::kErrorSuccess;
  os::DynamicLibrary* library = ImageDeviceLibrary(&error);
  if (library == nullptr) {
    LogAlways("%s: EXITing with failure, LoadLibrary(\"Vorlanset.dll\") failed with error %d",
              kFunction, static_cast<int>(error));
    return error;
  }
  if (const uint32_t bound = BindImageDevice(*library, &a.entry); bound != 0) return bound;
  const os::HostPath host = os::ToHostPath(resolved);
  error = host ? a.image.Open(host.path, os::kAccessReadWrite, os::kShareNone,
                              os::FileDisposition::kOpenExisting)
               : host.error;
  if (error != os::kErrorSuccess) {
    LogAlways("CreateFileA('%s') failed, error code %d", resolved.c_str(), static_cast<int>(error));
    return error;
  }
  uint64_t size = 0;
  error = a.image.Size(&size);
  if (error != os::kErrorSuccess) {
    LogAlways("'%s': cannot get size of the image file (%u).", given.c_str(), error);
    return error;
  }
  if (size == 0) {
    LogAlways("'%s': Zero length.", given.c_str());
    return ssc::kStatusUnsuccessful;
  }
  uint32_t header_size = 0;
  const uint32_t area = ReadInnerHeaderSize(a.image, &header_size);
  // An image without a header area is not an error: kErrorNotFound goes on to the step that makes
  // the header.
  if (area != os::kErrorSuccess && area != os::kErrorNotFound) {
    LogAlways("%s: Error: unable to read inner header size.", kFunction);
    return ssc::kStatusUnsuccessful;
  }
  const int made = CreateHeaderFromImage(a.image, resolved, p.serial_id);
  if (made != 0) {
    LogAlways("%s: EXITing with failure, create_indirect failed, error %d", kFunction, made);
    // A positive error becomes a failure status with its low 16 bits kept, so 5 gives 0xC0070005.
    // A negative one is already a status and keeps its bits: -1073741823 gives 0xC0000001.
    return made > 0 ? 0xC0070000u | (static_cast<uint32_t>(made) & 0xFFFF)
                    : static_cast<uint32_t>(made);
  }
  // The image was opened without sharing, so it has to be closed before the plug-in opens the same
  // path below.
  a.image.Close();
  // The image-file device gets the creation pairs with the image's resolved path, the header
  // area's size and, unless the caller said otherwise, as an internal session's device.
  const std::string header_text = std::to_string(header_size);
  // The pairs hold bare pointers, some of them into `header_text` and `resolved`, so both strings
  // must stay alive and unchanged until the plug-in's create call has returned.
  std::vector<ssc::NameValuePair> inner_pairs;
  for (uint32_t i = 0; pairs != nullptr && i < count && pairs[i].name != nullptr; ++i) {
    // A copy of the pair is changed, which leaves the caller's array as it was.
    ssc::NameValuePair pair = pairs[i];
    if (ssc::EqualsNoCase(pair.name, "header")) pair.value = header_text.c_str();
    if (ssc::EqualsNoCase(pair.name, "file")) pair.value = resolved.c_str();
    inner_pairs.push_back(pair);
  }
  if (!p.has_header) inner_pairs.push_back({"header", header_text.c_str()});
  // The storage is opened buffered, so that the device's write cache (WCE) can switch it
  // between write-back and write-through; "buffering" "yes" leaves the switch to the node's own
  // rule instead.
  if (!p.flags.buffering) {
    // Every "buffering" pair of the caller is dropped first, so that the plug-in sees a single one
    // and cannot meet a "no" beside the "yes" added here.
    std::erase_if(inner_pairs, [](const ssc::NameValuePair& pair) {
      return ssc::EqualsNoCase(pair.name, "buffering");
    });
    inner_pairs.push_back({"buffering", "yes"});
  }
  if (!p.has_internal_session) inner_pairs.push_back({"InternalSession", "yes"});
  const uint32_t status = a.entry.m_funcSscPort_Create(
      &a.inner, name.c_str(), inner_pairs.data(), static_cast<uint32_t>(inner_pairs.size()));
  if (status != 0) {
    // Whatever the plug-in left in the handle is dropped, so that Fail does not close a device
    // that was never opened.
    a.inner = nullptr;
    LogAlways("%s: EXITing with failure, _funcSscPort_Create() failed, error code %d", kFunction,
              static_cast<int>(status));
    return status;
  }
  return os::kErrorSuccess;
}

}  // namespace

// "\\.\C:" has six characters with the letter at 4 and the colon at 5, and passes. "\\.\C:\" has
// seven, falls through to the Volume form and is refused there, as is "\\.\PhysicalDrive0".
bool IsExactVolumeName(const std::string& path) {
  if (path.size() == 6 && path.rfind("\\\\.\\", 0) == 0) {
    return std::isalpha(static_cast<unsigned char>(path[4])) && path[5] == ':';
  }
  // \\?\Volume{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx} and an optional final backslash.
  const std::string stem = "\\\\?\\Volume{";
  if (path.rfind(stem, 0) != 0) return false;
  std::string guid = path.substr(stem.size());
  if (!guid.empty() && guid.back() == '\\') guid.pop_back();
  // 36 characters of GUID and the closing brace make 37. Only one final backslash was taken off,
  // so a second one fails here.
  if (guid.size() != 37 || guid.back() != '}') return false;
  for (size_t i = 0; i < 36; ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // The cast matters: isxdigit is undefined for negative values, which a plain char above 0x7F
    // can have.
    if (dash ? guid[i] != '-' : !std::isxdigit(static_cast<unsigned char>(guid[i]))) return false;
  }
  return true;
}

uint32_t CreateDevice(const ModuleSettings& settings, ssc::DeviceHandle* handle, const char* name,
                      const ssc::NameValuePair* pairs, uint32_t count) {
  LogDetail("Create device '%s'...", name != nullptr ? name : "");
  CreationPairs p;
  const bool read = ReadPairs(pairs, count, &p);
  // Cleared before the checks, so that the refusals which return without Fail also leave a null
  // handle.
  if (handle != nullptr) *handle = nullptr;
  if (!read || name == nullptr || *name == '\0' || handle == nullptr ||
      (!p.has_file && p.storage.empty())) {
    LogAlways("Invalid parameters!");
    return ssc::kStatusInvalidParameter;
  }
  const std::string device_name = name;
  std::string resolved;
  if (p.has_file) {
    if (!IsRawPath(p.file)) {
      ConfinedPath path;
      // The extension and the rights are checked on the folder and full path found here, not on
      // the text the caller sent. `resolved` is what gets opened, while `p.file` remains the name
      // the list is searched by.
      const ImageFolder* folder = Browser_ResolvePath(p.file, settings.image_folders, &path);
      if (folder == nullptr) {
        LogAlways("Could not retreive directory info");
        return ssc::kStatusInvalidParameter;
      }
      if (!Browser_DirCheckExtension(*folder, path.full)) {
        LogAlways("Extension mismatch : '%s', allowed: '%s'", path.full.c_str(),
                  folder->extensions.c_str());
        return ssc::kStatusInvalidParameter;
      }
      if ((folder->rights & kFolderMount) == 0) {
        LvTrace(kTraceDetailLevel, kTraceLvInfo, "Browser_DirMountImages",
                "Mask mismatch (%x / %x)\n", folder->rights, kFolderMount);
        LogAlways("Image cannot be mounted from '%s': insufficient rights", path.full.c_str());
        return ssc::kStatusInvalidParameter;
      }
      resolved = path.full;
    } else if (!IsExactVolumeName(p.file)) {
      // Only whole volumes may be raw devices: no other raw path reaches past the image folders.
      LogAlways("RAW device '%s' is not allowed!", p.file.c_str());
      return ssc::kStatusInvalidParameter;
    } else if (!settings.volumes) {
      LogAlways("RAW Volume '%s' is not allowed!", p.file.c_str());
      return ssc::kStatusInvalidParameter;
    } else {
      resolved = p.file;
    }
  }

  // The second-lowest byte holds the tracks and the lowest the sectors: 0xFF3F gives 255 and 63. A
  // bad value does not fail the creation: 0x1040 gives 16 tracks, and its 64 sectors are logged
  // and set to 0.
  uint32_t tracks = (p.geometry >> 8) & 0xFF;
  uint32_t sectors = p.geometry & 0xFF;
  if (p.geometry != 0) {
    if (tracks == 0) {
      LogAlways("Wrong 'Tracks per cylinder' value (0x%X), must be in range 0x1 - 0xFF.", tracks);
    }
    if (sectors < 1 || sectors > 63) {
      LogAlways("Wrong 'Sectors per track' value (0x%X), must be in range 0x1 - 0x3F.", sectors);
      sectors = 0;
    }
    LogDetail("Disk geometry for device '%s': tracks per cylinder = 0x%x, sectors per track = 0x%x",
              name, tracks, sectors);
  }

  // From here on every failure must return through Fail; the plain returns above are possible only
  // because nothing was held yet.
  Attempt a(Devices());
  if (!p.storage.empty()) {
    const uint32_t error = CHADevice::get_storage_device_interface_by_name(p.storage, &a.storage);
    if (error != 0) {
      LogAlways("%s: Getting storage device interface failed, error code 0x%x.", kFunction, error);
      return Fail(a, ssc::kStatusInvalidParameter, p.file, handle);
    }
  }

  a.locked.lock();
  DeviceList& list = a.list;
  if (!list.Reserve(device_name, p.has_file ? p.file : std::string(), resolved)) {
    LogAlways("Device '%s' or its file '%s' is being opened already.", name, p.file.c_str());
    return Fail(a, ssc::kStatusDeviceBusy, p.file, handle);
  }
  a.reserved = device_name;
  DeviceDescriptor** by_name = list.FindByName(device_name);
  DeviceDescriptor** by_file = p.has_file ? list.FindByParameter("file", p.file) : nullptr;
  // A closed device "d1" on "a.img" created again with both the same is reused. Asking for "d1" on
  // "b.img", or "d2" on "a.img", removes the old item and makes a new descriptor, provided no item
  // involved has an open device. Without a file `by_file` is null, so a closed item of the same
  // name is replaced too.
  if (by_name != nullptr && by_file != nullptr && *by_name == *by_file) {
    if ((*by_name)->device) {
      LogAlways("Device '%s' is already opened.", name);
      return Fail(a, ssc::kStatusDeviceBusy, p.file, handle);
    }
    a.reused = *by_name;
  } else {
    if (by_file != nullptr && (*by_file)->device) {
      LogAlways("File '%s' is already opened as '%s'.", p.file.c_str(), (*by_file)->name.c_str());
      return Fail(a, ssc::kStatusDeviceBusy, p.file, handle);
    }
    if (by_name != nullptr && (*by_name)->device) {
      LogAlways("Device '%s' is already opened.", name);
      return Fail(a, ssc::kStatusDeviceBusy, p.file, handle);
    }
    if (by_name != nullptr) {
      LogInfo("Removing old item: '%s'...", (*by_name)->name.c_str());
      list.Unlink(by_name);
      // The search results point at the list's links, which Unlink changes, so the file is looked
      // up afresh rather than through the earlier result.
      by_file = p.has_file ? list.FindByParameter("file", p.file) : nullptr;
    }
    if (by_file != nullptr) {
      LogInfo("Removing old item: '%s', file: '%s'...", (*by_file)->name.c_str(), p.file.c_str());
      list.Unlink(by_file);
    }
    a.made = MakeDeviceDescriptor(device_name, 0, p.file, p.flags, p.storage);
    if (!a.made) {
      LogAlways("Cannot allocate device descriptor.");
      return Fail(a, ssc::kStatusNoMemory, p.file, handle);
    }
  }
  // Opening the image and creating the device can take long, and from here the reservation alone
  // keeps a second creation of this name or file out.
  a.locked.unlock();
  LogInfo("Opening device '%s', image file '%s', buffering=%u, async=%u, readonly=%u, "
          "highavailability=%u, alua='%s', storage='%s'.",
          name, p.file.c_str(), p.flags.buffering, p.flags.asyncmode, p.flags.readonly,
          p.flags.highavailability, p.alua_states.c_str(), p.storage.c_str());

  // When false, `a.inner` stays null and the core gets no entry points: it works from the named
  // storage or from the header path.
  const bool bound = p.storage.empty() && !IsHeaderPath(resolved.c_str());
  if (bound) {
    const uint32_t status = OpenImageDevice(a, device_name, p.file, resolved, p, pairs, count);
    if (status != 0) return Fail(a, status, p.file, handle);
  }

  a.device.reset(new (std::nothrow) CHADevice());
  if (!a.device) {
    LogAlways("%s: new(std::nothrow)  CHADevice() failed!", kFunction);
    return Fail(a, ssc::kStatusUnsuccessful, p.file, handle);
  }
  DeviceCreation creation;
  creation.own_target_name = p.own_target_name;
  creation.image_path = resolved;
  creation.header_path = resolved;
  creation.storage_name = p.storage;
  creation.storage = a.storage;
  creation.sectors_per_track = sectors;
  creation.tracks_per_cylinder = tracks;
  creation.serial_id = p.serial_id;
  if (creation.serial_id.empty() && !resolved.empty()) {
    // Devices added without a serial id, and kept so by the service, open with the one their
    // header recorded when it was made; only a header without one is refused.
    creation.serial_id = ReadRecordedSerialId(resolved);
    if (!creation.serial_id.empty()) {
      LogInfo("%s: no SerialId given for '%s', the header's '%s' is used.", kFunction, name,
              creation.serial_id.c_str());
    }
  }
  // The settings hold fixed-size fields, and strnlen stops at their size, so an id that fills its
  // field needs no final zero.
  creation.module_vendor_id.assign(settings.vendor_id.data(),
                                   strnlen(settings.vendor_id.data(), settings.vendor_id.size()));
  creation.module_product_id.assign(
      settings.product_id.data(), strnlen(settings.product_id.data(), settings.product_id.size()));
  creation.inner_device = a.inner;
  // Points into this call's Attempt, so the address is good only until this function returns.
  creation.entry_points = bound ? &a.entry : nullptr;
  creation.alua_states = p.alua_states;
  creation.node_cache_rule = p.flags.buffering;
  if (a.device->CreateDevice(a.descriptor(), creation) != 0) {
    return Fail(a, ssc::kStatusUnsuccessful, p.file, handle);
  }
  a.device->SetFlag(kFlagSmisHidden, p.smis_hidden);
  // Fetched now because the move into the list below empties `made`.
  DeviceDescriptor* descriptor = a.descriptor();
  a.locked.lock();
  // A set `device` is what makes later creations find the name or file open. It is set, the
  // descriptor listed and the reservation ended under one hold of the lock, so no other request
  // can slip in between. Nothing after this point can fail, so Fail is no longer needed.
  descriptor->device = std::move(a.device);
  if (a.made) list.PushFront(std::move(a.made));
  list.EndReservation(device_name);
  a.reserved.clear();
  *handle = descriptor;
  return ssc::kStatusSuccess;
}

}  // namespace duplane
