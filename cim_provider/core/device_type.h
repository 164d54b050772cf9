#pragma once

// The one table from the device-type texts of pool descriptions and server devices to the
// automation library's file and device types. Pure functions, any thread.

#include <cstdint>
#include <string>

enum LUMIVANE_FILE_TYPE : std::int32_t;
enum LUMIVANE_DEVICE_TYPE : std::int32_t;

namespace cimple {

// What a lookup gives for a text that names no device type: no value of LUMIVANE_DEVICE_TYPE.
inline constexpr LUMIVANE_DEVICE_TYPE kUnknownDeviceType = static_cast<LUMIVANE_DEVICE_TYPE>(-1);

// True when `text` is exactly (case-sensitive) one of "Image file" (or "Vorlanset", the
// image-file plug-in's name, as the server calls its devices), "Du Plane", "REZ", "LSFS Disk", "VT"
// and "RAM"; the outputs then hold its types ("RAM" sets no file type). An
// unknown text is logged and leaves both outputs untouched.
bool ParseDeviceType(const std::string& text, LUMIVANE_FILE_TYPE* fileType, LUMIVANE_DEVICE_TYPE* deviceType);

}  // namespace cimple
