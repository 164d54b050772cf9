// The device information pairs of an open mirrored device, which the storage service asks with
// SscPort_GetDeviceInfo and shows to the control client that asked for the device's
// information. They carry the partners' CHAP credentials: nothing here logs them.
#pragma once

#include <cstdint>

#include "platform/storage_service/plugin_api/status.h"

namespace duplane {

class CHADevice;

inline constexpr uint32_t kDevicePairSlots = 40;
inline constexpr uint32_t kPartnerPairSlots = 22;

// Clears `area` over `*length` and writes the device's pairs, then each partner's, the texts
// behind 40 + 22 x partners pair slots. 0 with the length left as given; 0xC0000023 with twice
// the length when a text did not fit (the texts that fit are written).
ssc::Status WriteDeviceInfoPairs(CHADevice& device, void* area, uint32_t* length);

}  // namespace duplane
