// Servers and files are outside input: whatever a reply or an identification text holds, the
// model's readers answer their empty results, never a crash or a read past the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/model/device.h"
#include "console/model/device_types_registry.h"
#include "console/model/iconnection.h"
#include "console/model/lumivane_product_descriptor.h"
#include "console/model/lumivane_products_registry.h"
#include "console/model/reply_records.h"
#include "console/model/server_network_interfaces.h"
#include "console/model/snapshot.h"
#include "console/model/target.h"
#include "console/model/vsa_server.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

// The targets that the fuzzed target list gave, as a connection.
class Targets : public IConnection {
 public:
  int GetTargetCount() const override { return static_cast<int>(list.size()); }
  ITarget* GetTargetAt(int index) const override { return list.at(index).Get(); }
  int GetState() const override { return 0; }
  int GetPermissionCount() const override { return 0; }
  IPermission* GetPermissionAt(int) const override { return nullptr; }
  std::string GetHostText() const override { return {}; }
  bool SupportsFeature(int uid) const override { return uid % 2 == 0; }
  std::vector<SharedPtr<Target>> list;
};

void ReadRecords(const std::string& text) {
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(text)) return;
  const xml::XmlElement response = document.GetChild("response");
  if (!response.IsValid()) return;
  Targets targets;
  const xml::XmlNodeList targetList = response.GetChildren("Target");
  for (int i = 0; i < targetList.GetCount(); ++i) {
    const SharedPtr<Target> target = CreateTargetFromXml(targetList.GetItem(i));
    if (target.Get() != nullptr) targets.list.push_back(target);
  }
  const xml::XmlNodeList devices = response.GetChildren("Device");
  for (int i = 0; i < devices.GetCount(); ++i) {
    const SharedPtr<Device> device = CreateDeviceFromXml(devices.GetItem(i), &targets);
    if (device.Get() == nullptr) continue;
    (void)device->GetSize();
    (void)device->GetCacheSizeMB();
    (void)device->GetNameNumber();
    device->UpdateState();
    (void)device->GetLargeIcon();
    if (!targets.list.empty()) targets.list[0]->RefreshDevice(device);
  }
  const xml::XmlNodeList numa = response.GetChildren("NumaNode");
  for (int i = 0; i < numa.GetCount(); ++i) (void)ParseNumaNode(numa.GetItem(i));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  GetLumivaneProductsRegistry().LoadProducts();
  GetDeviceTypesRegistry().AddDeviceType(
      SharedPtr<DeviceInfo>(new DeviceInfo("imagefile", 0, "Vorlanset", "2", {}, "Image", false)), 2);
  GetDeviceTypesRegistry().AddDeviceType(
      SharedPtr<DeviceInfo>(new DeviceInfo("HAImage", 0, "Duplane", "3", {}, "Mirror", false)), 3);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 5) {
    case 0:
      (void)LumivaneProductDescriptor::ParseIdentification(text);
      break;
    case 1:
      ReadRecords(text);
      break;
    case 2: {
      Target target;
      target.LoadInitiators(text);
      SnapShotsTree snapshots;
      snapshots.Load(text);
      break;
    }
    case 3: {
      VSAServer appliance("/nonexistent/");
      appliance.LoadDisks(text);
      appliance.UpdateMounts(text);
      appliance.LoadNetworkInterfaces(text);
      break;
    }
    default: {
      LumivaneServerNetworkInterfaces ports;
      ports.SetInterfaces(text);
      ports.SetPorts(text, text, text);
      ports.SetDefaultListenPort(text);
      break;
    }
  }
  return 0;
}
