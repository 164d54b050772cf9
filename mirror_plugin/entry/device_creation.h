// SscPort_Create: opening one mirrored device. The creation pairs are checked, the image path
// resolved against the image folders, the device's descriptor found or made in the device list,
// the underlying storage bound (another service device, a header file, or an image file opened
// through the image-file plug-in) and the device object created over it. Any thread. The device
// list's lock is held only to find, reserve and at last list the descriptor: the work between
// runs under the creation's reservation of its name and file, so requests for other devices
// are answered meanwhile and a second creation of the same name or file is refused.
#pragma once

#include <cstdint>
#include <string>

#include "platform/storage_service/plugin_api/entry_points.h"

namespace duplane {

struct ModuleSettings;

// 0 with the device's handle in `*handle`; 0xC000000D for bad pairs, a path outside the image
// folders or a raw path that is not an allowed volume; 0x80000011 when the device or its file is
// open or being opened already; 0xC0000017 without memory; 0xC0000001 when the device cannot be
// created; the loader's or the file's error when the image-file plug-in or the image cannot be
// had. On failure `*handle` is null and nothing of the attempt remains.
uint32_t CreateDevice(const ModuleSettings& settings, ssc::DeviceHandle* handle, const char* name,
                      const ssc::NameValuePair* pairs, uint32_t count);

// Whether a raw device path ("\\?\..." or "\\.\...") names exactly a volume: "\\?\Volume{GUID}"
// with an optional final backslash, or a drive "\\.\X:".
bool IsExactVolumeName(const std::string& path);

}  // namespace duplane
