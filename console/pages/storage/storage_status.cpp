/*
 * Chooses the state text of a storage: a status the storage itself gives wins, and an empty one is
 * replaced only when a troubled device has a non-zero state.
 */
#include "console/pages/storage/storage_status.h"

#include "console/model/device.h"
#include "console/model/storage_descriptor.h"
#include "console/services/localization/localization_manager.h"

std::string StorageStatusText(const StorageDescriptor& storage, ui::Image* icon) {
  const std::string status = storage.GetStatus(icon);
  const SharedPtr<Device> device = storage.GetDeviceInTrouble();
  if (!status.empty() || device.Get() == nullptr || device->GetState() == 0) return status;
  // State 3 reads as disabled, any other non-zero one as non-active.
  return GetLocalizationManager().GetText(device->GetState() == 3 ? "IDS_DEVICE_PROP_VALUE_DEVICE_DISABLE"
                                                                   : "IDS_DEVICE_PROP_VALUE_DEVICE_NON_ACTIVE");
}
