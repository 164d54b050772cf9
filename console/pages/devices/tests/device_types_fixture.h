#pragma once

// The device types the device-list tests read their devices with: the image files' and the
// mirrored devices' (a record of another type takes the first), over the products registry
// whose default product admits their modules.

#include <gtest/gtest.h>

#include "console/model/device_info.h"
#include "console/model/device_types_registry.h"
#include "console/model/lumivane_products_registry.h"

namespace devices_testing {

inline void UseDeviceTypes() {
  ReleaseLumivaneProductsRegistry();
  ASSERT_EQ(GetLumivaneProductsRegistry().LoadProducts(), LumivaneProductsRegistry::kLoaded);
  FreeDeviceTypesRegistry();
  GetDeviceTypesRegistry().AddDeviceType(
      SharedPtr<DeviceInfo>(new DeviceInfo("imagefile", 0, "Vorlanset", "1", {}, "Image", false)), 11111);
  GetDeviceTypesRegistry().AddDeviceType(
      SharedPtr<DeviceInfo>(new DeviceInfo("Duplane", 0, "Duplane", "Duplane", {}, "Mirror", false)), 11111);
}

}  // namespace devices_testing
