/*
 * Turns a device-type text into the library's file and device types by walking one constant table,
 * and tells which device types count as supported. The support check goes through the same lookup,
 * so an unknown text is logged there and comes back as unsupported. The functions share nothing
 * but the table.
 */
#include "cim_provider/core/device_type.h"

#include "automation/core/LumivaneX.h"
#include "cim_provider/core/resource.h"
#include "cim_provider/core/trace.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

struct DeviceTypeText {
  const char* text;
  LUMIVANE_DEVICE_TYPE device;
  // False for "RAM": its `file` entry merely fills the row and is not handed out.
  bool hasFile;
  LUMIVANE_FILE_TYPE file;
};

constexpr DeviceTypeText kDeviceTypes[] = {
    {"Image file", LUMIVANE_IMAGE_DEVICE, true, LUMIVANE_IMAGE_FILE},
    // The image-file plug-in's own name, the type text the server gives its devices.
    {"Vorlanset", LUMIVANE_IMAGE_DEVICE, true, LUMIVANE_IMAGE_FILE},
    {"Du Plane", LUMIVANE_HA_DEVICE, true, LUMIVANE_DUPLANE_FILE},
    {"REZ", LUMIVANE_REZ_DEVICE, true, LUMIVANE_REZ_IMAGE_FILE},
    {"LSFS Disk", LUMIVANE_DD_LSFS_DEVICE, true, LUMIVANE_DD_FILE},
    {"VT", LUMIVANE_VT_DEVICE, true, LUMIVANE_VT_IMAGE_FILE},
    {"RAM", LUMIVANE_RAM_DEVICE, false, LUMIVANE_IMAGE_FILE},
};

}  // namespace

bool ParseDeviceType(const std::string& text, LUMIVANE_FILE_TYPE* fileType, LUMIVANE_DEVICE_TYPE* deviceType) {
  for (const DeviceTypeText& known : kDeviceTypes) {
    if (text != known.text) continue;
    *deviceType = known.device;
    if (known.hasFile) *fileType = known.file;
    return true;
  }
  LogLine(0, kFacilityResource, "ParseDeviceType: Unknown device type \"%s\".", text.c_str());
  return false;
}

bool Resource::IsDeviceTypeSupported(const std::string& text) {
  LUMIVANE_TRACE("cimple::Resource::IsDeviceTypeSupported");
  LUMIVANE_FILE_TYPE file = LUMIVANE_IMAGE_FILE;
  LUMIVANE_DEVICE_TYPE device = kUnknownDeviceType;
  if (!ParseDeviceType(text, &file, &device)) return false;
  // "VT" and "RAM" parse but end up false here: "RAM" gives LUMIVANE_RAM_DEVICE, which is none of
  // these four.
  return device == LUMIVANE_REZ_DEVICE || device == LUMIVANE_IMAGE_DEVICE || device == LUMIVANE_DD_LSFS_DEVICE ||
         device == LUMIVANE_HA_DEVICE;
}

}  // namespace cimple
