// The server side of a new volume in a concrete pool that is no mirrored pool: the pool's
// backing file, then the device over it, both in the pool's folder; or, when the pool holds a
// device of that name already, that device's identity and nothing created.

#include <string>

#include "automation/core/LumivaneX.h"
#include "cim_provider/core/automation_calls.h"
#include "cim_provider/core/device_type.h"
#include "cim_provider/core/pool_parameters.h"
#include "cim_provider/core/resource.h"
#include "cim_provider/core/server_session.h"
#include "cim_provider/core/trace.h"
#include "provider_config/logger.h"

namespace cimple {
namespace {

constexpr uint64_t kBytesPerMiB = 1048576;

// The text after the last backslash of `path`, cut before its last dot: the name the device was
// created under.
std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.rfind('\\');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.erase(dot);
  return base;
}

// The identity a created or found device hands back.
struct DeviceIdentity {
  std::string file, name, id, eui64;
};

DeviceIdentity IdentityOf(IDevice* device) {
  DeviceIdentity identity;
  identity.eui64 = DevicePropertyOf(device, "Eui64Id");
  identity.file = TextOf(device, &IDevice::get_File);
  identity.name = TextOf(device, &IDevice::get_Name);
  identity.id = TextOf(device, &IDevice::get_DeviceId);
  return identity;
}

// The first device of the server of a supported type whose "PoolName" is `poolName` and whose
// file's base name is `deviceName` (both compared exactly), or null.
com::Ptr<IDevice> DeviceOfPool(ILumivaneServer* server, const std::string& poolName, const std::string& deviceName) {
  com::Ptr<IDevices> devices;
  com::Call(server, &ILumivaneServer::get_Devices, devices.Out());
  for (long d = 0; d < CountOf(devices.get()); ++d) {
    com::Ptr<IDevice> device = ItemOf<IDevice>(devices.get(), d, IID_IDevice);
    if (!Resource::IsDeviceTypeSupported(TextOf(device.get(), &IDevice::get_DeviceType))) continue;
    const std::string file = TextOf(device.get(), &IDevice::get_File);
    if (DevicePropertyOf(device.get(), "PoolName") == poolName && BaseNameOf(file) == deviceName) return device;
  }
  return {};
}

}  // namespace

int Resource::CreateLumivaneDevice(std::string deviceName, uint64_t blockSize, uint64_t numberOfBlocks,
                                   std::string systemName, std::string poolName, std::string* deviceFile,
                                   std::string* deviceNameOut, std::string* deviceID, std::string* eui64ID) {
  LUMIVANE_TRACE("cimple::Resource::CreateLumivaneDevice");
  std::string type, path;
  if (!GetConcretePoolParameter(poolName, "type", &type) || !GetConcretePoolParameter(poolName, "path", &path)) {
    LogLine(0, kFacilityResource, "Failed to get pool parameters ('type' or 'path')");
    return 1;
  }
  if (GetStorageSystemByName(systemName) == nullptr) {
    LogLine(0, kFacilityResource,
            "Storage System with given name NOT found. Can't proceed with creating volume. Name = %s",
            systemName.c_str());
    return 1;
  }
  // A type the table does not know gives no file or device type to create with.
  LUMIVANE_FILE_TYPE fileType{};
  LUMIVANE_DEVICE_TYPE deviceType = kUnknownDeviceType;
  if (!ParseDeviceType(type, &fileType, &deviceType)) {
    LogLine(0, kFacilityResource, "Can't parse device type readed from config file (\"%s\")", type.c_str());
    return 1;
  }
  ServerSession session(*this);
  if (!session.connected()) return 1;
  try {
    const std::string mib = std::to_string(blockSize * numberOfBlocks / kBytesPerMiB);
    // Only the deduplicated storage's creation command takes a block size; the others would
    // carry it as a parameter their line never uses.
    BagPairs fileEntries = {{"Size", mib}};
    if (fileType == LUMIVANE_DD_FILE) fileEntries.push_back({"BlockSize", "4096"});
    com::Ptr<IParameters> fileBag = NewBag(fileEntries);
    LogLine(2, kFacilityResource, "Adding all devices on service to SMI-S cache ...");
    int result = 0;
    com::Ptr<IDevice> device = DeviceOfPool(m_LumivaneServer.get(), poolName, deviceName);
    if (device) {
      result = 6;
    } else {
      const com::Bstr folder(path);
      const com::Bstr name(deviceName);
      com::Call(m_LumivaneServer.get(), &ILumivaneServer::CreateFile, folder.get(), name.get(), fileType,
                fileBag.get());
      std::string poolType;
      if (!GetConcretePoolParameter(poolName, "type", &poolType)) {
        LogLine(0, kFacilityResource, "CreateLumivaneDevice: Failed to load TYPE of the pool.");
      }
      BagPairs pairs = {{"PoolName", poolName}};
      if (poolType == "REZ") {
        std::string mode = "1";
        if (!GetConcretePoolParameter(poolName, "mode", &mode)) {
          LogLine(0, kFacilityResource, "CreateLumivaneDevice: Failed to load one of REZ device parameters.");
        }
        pairs.emplace_back("mode", mode);
      }
      pairs.insert(pairs.end(), {{"CacheMode", "none"},
                                 {"PhysicalSectorSize", "4096"},
                                 {"LogicalSectorSize", "4096"},
                                 {"asyncmode", "yes"}});
      com::Ptr<IParameters> deviceBag = NewBag(pairs);
      com::Call(m_LumivaneServer.get(), &ILumivaneServer::CreateDevice, folder.get(), name.get(), deviceType,
                deviceBag.get(), device.Out());
    }
    DeviceIdentity identity = IdentityOf(device.get());
    *eui64ID = std::move(identity.eui64);
    *deviceFile = std::move(identity.file);
    *deviceNameOut = std::move(identity.name);
    *deviceID = std::move(identity.id);
    return result;
  } catch (const com::CallError& error) {
    LogLine(0, kFacilityResource, "CreateLumivaneDevice: LumivaneX Error: %s", error.description().c_str());
    return 1;
  }
}

}  // namespace cimple
