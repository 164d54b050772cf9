// The devices the module knows: image files opened through it and, when enabled, the server's
// disk volumes. A DeviceDescriptor's address is the device handle the service holds. The list is
// singly linked, newest first, under one critical section. The List_Find operations take no lock:
// their callers hold it (lock()). A request that works on a device outside the lock holds the
// descriptor in use (Acquire / Release); a close unlinks it and waits until no request holds it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mirror_plugin/runtime/locks.h"
#include "platform/storage_service/plugin_api/pair_codec.h"
#include "platform/storage_service/plugin_api/status.h"

namespace duplane {

class CHADevice;

struct DeviceFlags {
  bool buffering = false;
  bool asyncmode = false;
  bool readonly = false;
  bool highavailability = false;
};

struct DeviceDescriptor {
  DeviceDescriptor* next = nullptr;
  uint32_t scan_mark = 1;
  uint32_t in_use = 0;                // requests working on the device, under the list's lock
  std::unique_ptr<CHADevice> device;  // none for a device that is only listed
  std::string name;
  // "header" (decimal); with a file "file", "buffering", "asyncmode", "readonly" and
  // "highavailability" ("yes"/"no"); with a storage "storage".
  ssc::Pairs pairs;

  DeviceDescriptor();
  ~DeviceDescriptor();
  DeviceDescriptor(const DeviceDescriptor&) = delete;
  DeviceDescriptor& operator=(const DeviceDescriptor&) = delete;

  // The value of the first pair named `key` (without regard to case), or null.
  const std::string* Value(const std::string& key) const;
};

// A new descriptor with its pairs in the order above (no file or storage when empty).
std::unique_ptr<DeviceDescriptor> MakeDeviceDescriptor(const std::string& name, uint64_t header,
                                                       const std::string& file,
                                                       const DeviceFlags& flags,
                                                       const std::string& storage);

class DeviceList {
 public:
  DeviceList() = default;
  ~DeviceList() { Clear(); }
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;

  CriticalSection& lock() { return lock_; }
  DeviceDescriptor* head() const { return head_; }
  DeviceDescriptor** first_link() { return &head_; }

  // With the lock held.
  void PushFront(std::unique_ptr<DeviceDescriptor> descriptor);
  // Unlinks the descriptor `link` points to and hands it over.
  std::unique_ptr<DeviceDescriptor> Unlink(DeviceDescriptor** link);
  // The link pointing at the descriptor at `handle`, or null.
  DeviceDescriptor** FindByHandle(const void* handle);
  // Frees every descriptor.
  void Clear();

  // The descriptor of the open device at `handle`, held in use, or null. Takes the lock.
  DeviceDescriptor* Acquire(const void* handle);
  // Ends one Acquire. Takes the lock.
  void Release(DeviceDescriptor* descriptor);
  // Unlinks the open device at `handle` and waits until no request holds it; null when the
  // handle names no open device. `hold` holds the lock and is released while waiting.
  std::unique_ptr<DeviceDescriptor> UnlinkWhenUnused(const void* handle,
                                                     std::unique_lock<CriticalSection>& hold);

  // The link (the head or the previous descriptor's next) of the first descriptor named `name`
  // without regard to case, or null.
  DeviceDescriptor** FindByName(const std::string& name);
  // The link of the first descriptor whose first pair named `key` has the value `value`, both
  // without regard to case, or null.
  DeviceDescriptor** FindByParameter(const std::string& key, const std::string& value);

  // A creation works outside the lock, so that requests for other devices are answered while
  // it runs; it reserves its name and its file (given and resolved form) under the lock first.
  // All with the lock held. Reserve is false, reserving nothing, when another creation under
  // way has the name or the file (an empty file is none).
  [[nodiscard]] bool Reserve(const std::string& name, const std::string& file,
                             const std::string& resolved);
  void EndReservation(const std::string& name);
  // Whether a creation under way has reserved the name, or the file in its given form.
  bool IsNameReserved(const std::string& name) const;
  bool IsFileReserved(const std::string& file) const;
  // The resolved files of the creations under way: in use as much as an open device's.
  std::vector<std::string> ReservedFiles() const;

 private:
  struct Reservation {
    std::string name;
    std::string file;
    std::string resolved;
  };

  CriticalSection lock_;
  std::condition_variable_any released_;  // signalled when a descriptor's in_use drops
  DeviceDescriptor* head_ = nullptr;
  std::vector<Reservation> reserved_;
};

// The module's one list.
DeviceList& Devices();

// Whether the host path is a file an open device uses (its image, its header, the header's save
// in progress, its journal files, named or inside its journal folder), or a folder that holds
// one. Takes the lock.
bool IsOpenImage(const std::string& host_path);

// Writes the list, newest first, as the service's device-list answer (entries ended by an
// all-zero entry, then the pairs and their texts). 0xC000000D without a length or (when the
// answer fits) without a buffer, 0xC0000023 when it does not fit; the needed length is stored
// in every case but the first. Takes the lock.
ssc::Status List_EnumerateDevices(void* out, uint32_t* length);

// Writes the entry of the device at `handle` with its pairs. 0xC000000D with length 0 when the
// handle is no device of the list (reported on the trace log), 0xC0000023 with the needed
// length when it does not fit. Takes the lock.
ssc::Status List_GetDeviceInfo(const void* handle, void* out, uint32_t* length);

}  // namespace duplane
