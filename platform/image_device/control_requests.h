// The named control requests of the image device module (SscPort_ControlRequest).
//
// Module requests (no handle): "CreateImage" with "Size" (MiB), "Flat", "Encrypted",
// "Compressed" (and "ZeroOut", "DeferredInit", "NoInit", "Username", "Password", which an
// image on this system does not need) answers ("CreateImage", "Completed" or a "Failed: ..."
// text); "RemoveImage" (a path) deletes an image file that no open device uses and answers
// ("RemoveImage", "Completed" or a "Failed: ..." text); "GetTargets" lists the targets of an
// iSCSI portal (portal_targets.h).
//
// Device requests: "ListDeviceFiles" answers "Path"; "GetType" answers "Type"; "AvailableActions"
// answers an empty "AvailableActions"; "Extend" (MiB to add) answers ("Extend", result);
// "StorageFeaturesInfo" answers "StorageIsExtendSupported" and "StorageIsSnapshotSupported";
// "StorageGetCacheSettings" (with "CacheLevel" 1 or 2) answers the cache mode (1 write-back,
// 3 write-through, 0 none: level 2, or a read-only device), sizes and "StorageFlushes" (how
// often the image was put on stable storage since it was opened); "StorageEnableCache" and
// "StorageDisableCache" switch write-back on and off (a read-only or snapshot device answers
// "Failed: operation cannot be completed."); "PrepareBeforeSnapshot"
// (with "VssCmd") flushes the image and answers "Completed". Any other request gives
// kStatusNotImplemented; an answer that does not fit gives kStatusBufferTooSmall with the
// needed length.
#pragma once

#include <cstdint>

#include "platform/storage_service/plugin_api/name_value.h"
#include "platform/storage_service/plugin_api/status.h"

namespace image_device {

class ImageDevice;

ssc::Status ModuleControlRequest(const ssc::NameValuePair* pairs, uint32_t count, void* answer,
                                 uint32_t* length);
ssc::Status DeviceControlRequest(ImageDevice& device, const ssc::NameValuePair* pairs,
                                 uint32_t count, void* answer, uint32_t* length);

}  // namespace image_device
