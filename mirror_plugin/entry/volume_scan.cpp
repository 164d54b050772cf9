/*
 * Turns the system's volumes into device descriptors and drops descriptors that nothing holds any
 * more. ScanVolumes takes a snapshot from ListVolumes, tests each volume through the VolumeSource
 * and pushes a descriptor for each one that passes and is not yet listed. RescanDevices wraps that
 * scan in a mark and sweep over the same list, using scan_mark. Both read and change the list in
 * several steps, so the caller keeps the list lock throughout.
 */
#include "mirror_plugin/entry/volume_scan.h"

#include "mirror_plugin/entry/device_list.h"
#include "mirror_plugin/runtime/service_log.h"

namespace duplane {
namespace {

struct Volume {
  std::string name;
  std::string mount_point;  // empty when it has none
  std::string device_path;
};

bool Listed(const std::vector<Volume>& volumes, const std::string& name) {
  for (const Volume& volume : volumes) {
    if (volume.name == name) return true;
  }
  return false;
}

// Drive letters come first, so a volume that has one is listed with its letter path, and the
// second pass adds only volumes without one. A volume behind both D: and E: appears once, as
// "\\.\D:".
std::vector<Volume> ListVolumes(VolumeSource& source) {
  std::vector<Volume> volumes;
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    const std::string mount_point = std::string(1, letter) + ":\\";
    const auto name = source.VolumeNameForMountPoint(mount_point);
    if (!name || Listed(volumes, *name)) continue;
    volumes.push_back({*name, mount_point, "\\\\.\\" + std::string(1, letter) + ":"});
    LogDetail("Found volume '%s', mount point '%s'.", name->c_str(), mount_point.c_str());
  }
  for (const std::string& name : source.EnumerateVolumes()) {
    if (Listed(volumes, name)) continue;
    std::string device_path = name;
    // With the trailing backslash the name means the root folder of the volume; without it, the
    // volume device itself, which is what the later opens need.
    if (!device_path.empty() && device_path.back() == '\\') device_path.pop_back();
    volumes.push_back({name, "", device_path});
    LogDetail("Found volume '%s', no mount point.", name.c_str());
  }
  return volumes;
}

// The lowest number n for which "<prefix>n" names no descriptor and no creation under way.
std::string FreeVolumeName(DeviceList& list, const std::string& prefix) {
  // The number is sought afresh for each new device: with "<prefix>0" listed and "<prefix>1"
  // reserved, the result is "<prefix>2".
  for (unsigned number = 0;; ++number) {
    std::string name = prefix + std::to_string(number);
    if (list.FindByName(name) == nullptr && !list.IsNameReserved(name)) return name;
  }
}

// rfind with position 0 can match only at the start, so this is a prefix test.
bool IsRawDevicePath(const std::string& path) {
  return path.rfind("\\\\?\\", 0) == 0 || path.rfind("\\\\.\\", 0) == 0;
}

}  // namespace

std::unique_ptr<VolumeSource> OpenSystemVolumeSource() { return nullptr; }

// A volume that fails a check is skipped and the scan goes on with the next; the list changes only
// after all checks have passed.
void ScanVolumes(DeviceList& list, VolumeSource& source, const std::string& symlink_prefix) {
  for (const Volume& volume : ListVolumes(source)) {
    const char* path = volume.device_path.c_str();
    if (const os::ErrorCode error = source.OpenForAttributes(volume.device_path)) {
      LogAlways("Volume '%s' Open error (%u)!", path, error);
      continue;
    }
    if (const os::ErrorCode error = source.QueryDiskExtents(volume.device_path)) {
      LogDetail("'%s' is not a hard drive volume (err: %u)", path, error);
      continue;
    }
    if (source.OpenForReadWrite(volume.device_path) != os::kErrorSuccess) {
      LogAlways("Cannot open the volume '%s'.", path);
      continue;
    }
    const bool mounted = source.IsMounted(volume.device_path);
    if (list.FindByParameter("file", volume.device_path) != nullptr ||
        list.IsFileReserved(volume.device_path)) {
      continue;  // listed, or a device is being created over it
    }
    const std::string name = FreeVolumeName(list, symlink_prefix);
    LogInfo("Adding device '%s' for volume '%s'.", name.c_str(), volume.name.c_str());
    constexpr uint64_t kUnmountedHeader = 65536;
    list.PushFront(MakeDeviceDescriptor(name, mounted ? 0 : kUnmountedHeader, volume.device_path,
                                        DeviceFlags{}, ""));
  }
}

// With a null `source` there is no scan and no raw path is tried, so only an open device or a
// reserved name keeps a descriptor.
void RescanDevices(DeviceList& list, VolumeSource* source, const std::string& symlink_prefix) {
  for (DeviceDescriptor* d = list.head(); d != nullptr; d = d->next) d->scan_mark = 0;
  if (source != nullptr) ScanVolumes(list, *source, symlink_prefix);
  for (DeviceDescriptor* d = list.head(); d != nullptr; d = d->next) {
    if (d->scan_mark != 0) continue;
    const std::string* file = d->Value("file");
    // An open device stays, and so does a listed one a creation under way is reusing.
    if (d->device || list.IsNameReserved(d->name) ||
        (file != nullptr && IsRawDevicePath(*file) && source != nullptr &&
         source->OpenForAttributes(*file) == os::kErrorSuccess)) {
      d->scan_mark = 1;
    }
  }
  // `link` is the address of the pointer that leads to the current descriptor, so the head needs
  // no special case. After Unlink the same link is looked at again, not advanced, so that two
  // unmarked neighbours both go.
  for (DeviceDescriptor** link = list.first_link(); *link != nullptr;) {
    if ((*link)->scan_mark == 0) {
      list.Unlink(link);
    } else {
      link = &(*link)->next;
    }
  }
}

}  // namespace duplane
