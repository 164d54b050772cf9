// The named control requests that the storage service forwards to SscPort_ControlRequest: the
// dispatcher, the module's requests (image files, image folders, header files, the initiator
// driver, the log level) and a device's requests. Requests may run at once on several threads;
// the folder table is only read, the device guards itself.
#pragma once

#include <cstdint>

#include "mirror_plugin/browser/browser_requests.h"
#include "mirror_plugin/browser/image_folders.h"
#include "platform/storage_service/plugin_api/name_value.h"
#include "platform/storage_service/plugin_api/status.h"

namespace duplane {

// The entry point the requests' traces name.
inline constexpr char kControlRequest[] = "SscPort_ControlRequest";

class CHADevice;

// What the requests need of the module.
struct ControlContext {
  const ImageFolderTable* folders = nullptr;
  OpenImageCheck open_image;  // whether a host path is, or holds, a file an open device uses
};

// A request with or without a device: the first of "Autoconf", "GetOwnAndPartnersInterfaces"
// and "GetOwnAndPartnersControlInterfaces" among the pairs decides; otherwise `device` (the
// handle's device object) takes the device requests and no device the module requests. Every
// failure is an answer text with status 0; only a buffer too small (0xC0000023 with the needed
// length), a malformed Autoconf (0xC000000D) and a default image folder asked of a table that
// has none (0xC0000001) change the status.
ssc::Status DispatchControlRequest(const ControlContext& context, CHADevice* device,
                                   const ssc::NameValuePair* pairs, uint32_t count, void* answer,
                                   uint32_t* length);

ssc::Status ModuleControlRequest(const ControlContext& context, const ssc::NameValuePair* pairs,
                                 uint32_t count, void* answer, uint32_t* length);

ssc::Status DeviceControlRequest(const ControlContext& context, CHADevice& device,
                                 const ssc::NameValuePair* pairs, uint32_t count, void* answer,
                                 uint32_t* length);

}  // namespace duplane
