// A storage interface the host handed out to a plug-in (callback code 5): the record, the device
// it drives and the internal session registered with that device for the holder's commands.
// Internal to the DeviceHost.
#pragma once

#include <memory>

#include "platform/storage_service/plugin_api/storage_interface.h"
#include "platform/storage_service/plugin_host/device_host.h"
#include "platform/storage_service/plugin_host/hosted_device.h"
#include "platform/storage_service/plugin_host/session_records.h"

namespace storage_service {

struct DeviceHost::HandedOut {
  ssc::StorageDeviceInterface record{};
  std::shared_ptr<HostedDevice> device;
  std::unique_ptr<SessionRecord> session;
};

}  // namespace storage_service
