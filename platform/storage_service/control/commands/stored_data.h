#pragma once

#include <string>

namespace storage_service {
struct DeviceRecord;
}

namespace storage_service::control {

struct CommandServices;

// The type of the image-file plug-in's devices.
inline constexpr char kImageDeviceType[] = "Vorlanset";

// Deletes the files a device keeps its data in (its "file" pairs), inside the volumes only; an
// image-file device has its plug-in delete its image, with the snapshots the plug-in keeps beside
// it, and a device opened from a plain header (a "header" pair and no "file") has its plug-in
// delete the header's image and the header, since only the plug-in reads that header. Files
// already gone count as deleted. Call it once the device is closed. False with `error` naming
// what was not deleted.
bool DeleteStoredData(CommandServices& services, const DeviceRecord& record, std::string* error);

}  // namespace storage_service::control
