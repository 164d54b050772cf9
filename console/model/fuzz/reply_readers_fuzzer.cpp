// Servers and files are outside input: whatever a reply or an identification text holds, the
// model's readers answer their empty results, never a crash or a read past the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "console/model/cluster.h"
#include "console/model/connection.h"
#include "console/model/connections_groups_manager.h"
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
  // Even ids are admitted and odd ones refused, so the module filter built on this can give both
  // answers to the readers.
  bool SupportsFeature(int uid) const override { return uid % 2 == 0; }
  // Holds the references that keep the targets alive; GetTargetAt hands out plain pointers into
  // them, valid while the entry stays here.
  std::vector<SharedPtr<Target>> list;
};

// Text that is no XML, or has no "response" element, ends the run early. Otherwise targets are
// read before devices, because the device reader is given the target list as its connection.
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
    // Null results are left out, so that the first entry can be used further down after a mere
    // check for an empty list.
    if (target.Get() != nullptr) targets.list.push_back(target);
  }
  const xml::XmlNodeList devices = response.GetChildren("Device");
  for (int i = 0; i < devices.GetCount(); ++i) {
    const SharedPtr<Device> device = CreateDeviceFromXml(devices.GetItem(i), &targets);
    // Null is an accepted answer for an element that gives no device; the remaining elements are
    // still read. For a real device the getters' results are thrown away, since only the reading
    // is under test.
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

// A saved connection's readers of server replies, and the configuration file's readers of
// connections, groups and clusters, each saved again.
void ReadConnection(const std::string& text) {
  // One connection takes the same text through each reader in turn, so a later reader works on
  // whatever state the earlier ones left. The empty identification gives it the registry's default
  // product, which is why the products are loaded at start-up.
  Connection connection(HostID("", "127.1.0.1", "3261"), {}, "root",
                        LumivaneProductDescriptor::ParseIdentification(""), true);
  connection.SetTargets(text);
  connection.SetDevices(text);
  connection.UpdateTargetDevices(text);
  connection.SetPermissions(text);
  connection.SetISNSServers(text);
  connection.SetNumaNodes(text);
  connection.SetExpFeatures(text);
  connection.SetControlAuthentication({text, text});
  connection.SetControlInterface({text});
  (void)connection.AddDeviceFromReply(text);
  (void)connection.GetAllInitiators(true);
  xml::XmlDocument document;
  document.Create();
  // The reply readers above take any text; from here on it must be XML, and its root is given to
  // each configuration reader.
  if (!document.LoadXml(text)) return;
  const xml::XmlElement root = document.GetRoot();
  SharedPtr<Connection> loaded(new Connection(true));
  loaded->Load(root);
  ConnectionsGroupsManager groups;
  groups.LoadServerGroups(root);
  groups.LoadTargetGroups(root);
  Cluster cluster("");
  cluster.Load(root);
  (void)cluster.GetClusteredStorages();
  // Whatever was loaded from the input is written into a fresh document, so the writers meet odd
  // values too. The document is dropped at the end.
  xml::XmlDocument saved;
  saved.Create("saved");
  loaded->Save(saved.GetRoot());
  groups.SaveServerGroups(saved.GetRoot());
  groups.SaveTargetGroups(saved.GetRoot());
  cluster.Save(saved.GetRoot());
}

}  // namespace

// libFuzzer calls this once, before the first input. The registries filled here are process-wide
// and serve all inputs of the run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Saved secrets and downloaded logs of the connections lie in a folder of this run, removed
  // when it ends.
  static char folder[] = "/tmp/console-model-fuzz-XXXXXX";
  // mkdtemp writes the final name over the X characters, so the path must be a writable array. It
  // is static because the exit handler still reads it after this function has returned. When no
  // folder can be made, the environment stays as it was.
  if (mkdtemp(folder) != nullptr) {
    setenv("XDG_CONFIG_HOME", folder, 1);
    std::atexit([] { std::filesystem::remove_all(folder); });
  }
  GetLumivaneProductsRegistry().LoadProducts();
  GetDeviceTypesRegistry().AddDeviceType(
      SharedPtr<DeviceInfo>(new DeviceInfo("imagefile", 0, "Vorlanset", "2", {}, "Image", false)), 2);
  GetDeviceTypesRegistry().AddDeviceType(
      SharedPtr<DeviceInfo>(new DeviceInfo("HAImage", 0, "Duplane", "3", {}, "Mirror", false)), 3);
  return 0;
}

// The first byte picks the reader and the rest is its text: a first byte of 7 leaves 1 and goes to
// ReadRecords. Changing the divisor or the case numbers sends stored inputs to other readers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Built from pointer and length, so zero bytes inside the input stay in the text. An input of
  // one byte gives an empty text.
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 6) {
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
    case 5:
      ReadConnection(text);
      break;
    // Only the remainder 4 arrives here, as the other five have cases of their own.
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
