// SscPort_GetDeviceInfo: one device's entry with its pairs and, for an open mirrored device, its
// device information pairs behind them. Holds the device in use while its information is
// gathered (its partners are asked), the device list's lock only to find it.
#pragma once

#include <cstdint>

#include "platform/storage_service/plugin_api/status.h"

namespace duplane {

// 0 with the used length; 0xC000000D (length 0) when the handle is no device of the list;
// 0xC0000023 with the needed length when the buffer is too short.
ssc::Status GetDeviceInfo(const void* handle, void* buffer, uint32_t* length);

}  // namespace duplane
