// The mirrored-device creation's node storage: the image file and its header, the storage
// device over it and the node's mirrored device, on the first node through the plug-in's own
// connection and on a partner through the partner's server object.
#include <string>

#include "automation/core/log/library_log.h"
#include "automation/model/plugins/ha_creation_run.h"
#include "automation/model/plugins/lv_plugin.h"
#include "automation/model/records/device.h"
#include "automation/model/records/reply_body.h"
#include "control_client/response.h"
#include "platform/com/bstr.h"

namespace lumivanex {
namespace {

constexpr char kHeaderFailure[] = "Error during creating partner image file header. Host='%s' header='%s', img=''";

// `text` with every `from` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The image header command of a node, its parameters in the server's order.
com::Ptr<com::Instance<CParameters>> HeaderCommand(const HACreationRun& run, const HANodeFiles& files) {
  com::Ptr<com::Instance<CParameters>> command;
  if (FAILED(CParameters::Make(&command))) return {};
  command->SetCommandName("CreateHeader");
  command->AppendParam("pluginName", "Vorlanset");
  command->AppendParam("headerPath", files.childHeader);
  command->AppendParam("file", files.childImage);
  command->AppendParam("size", run.From("Size"));
  command->AppendParam("asyncmode", "yes");
  command->AppendParam("CacheMode", run.From("CacheMode"));
  command->AppendParam("CacheSizeMB", run.From("CacheSizeMB"));
  command->AppendParam("PhysicalSectorSize", "4096");
  command->AppendParam("LogicalSectorSize", run.From("sectorSize"));
  return command;
}

com::Ptr<com::Instance<CParameters>> StorageCommand(const HANodeFiles& files) {
  com::Ptr<com::Instance<CParameters>> command;
  if (FAILED(CParameters::Make(&command))) return {};
  command->SetCommandName("AddDevice");
  command->AppendParam("header", files.header);
  return command;
}

// The mirrored device command of a node: every node gets the same serial and ALUA states.
com::Ptr<com::Instance<CParameters>> DeviceCommand(const HACreationRun& run, int node, const std::string& deviceName,
                                                   const std::string& storageName) {
  com::Ptr<com::Instance<CParameters>> command;
  if (FAILED(CParameters::Make(&command))) return {};
  std::string alua = run.From("firstNodeALUAOptimized") + "," + run.From("secondNodeALUAOptimized");
  if (run.threeNodes) alua += "," + run.From("thirdNodeALUAOptimized");
  command->SetCommandName("createHADevice");
  command->AppendParam("DeviceName", deviceName);
  command->AppendParam("TargetName", run.FromNode(node, "TargetNameParam"));
  command->AppendParam("vorlanset", NodeFiles(run, node).mirrorHeader);
  command->AppendParam("DeviceSerialID", run.serial);
  command->AppendParam("CacheBlockExpiryPeriodMS", run.From("CacheBlockExpiryPeriodMS"));
  command->AppendParam("CacheSizeMB", run.From("CacheSizeMB"));
  command->AppendParam("CacheMode", run.From("CacheMode"));
  command->AppendParam("PoolName", run.From("PoolName"));
  command->AppendParam("SMISHidden", run.From("SMISHidden"));
  command->AppendParam("AluaNodeGroupStates", alua);
  command->AppendParam("Storage", storageName);
  return command;
}

// The field `name` of the reply's `Device` element; "" when the body has none.
std::string DeviceField(const CLVResponse& reply, const char* name) {
  const xml::XmlElement response = ReplyResponseElement(reply.GetXmlText());
  const xml::XmlElement device = response.IsValid() ? response.GetChild("Device") : xml::XmlElement();
  return device.IsValid() ? device.GetChildText(name, "") : std::string();
}

bool Good(const CLVResponse& reply) { return reply.IsOK() && reply.IsSucceeded(); }

}  // namespace

HANodeFiles NodeFiles(const HACreationRun& run, int node) {
  HANodeFiles files;
  const std::string folder = run.FromNode(node, "ImagePath");
  const std::string base = run.FromNode(node, "ImageName");
  if (CParameters* child = run.CreateFileChild(node)) {
    files.childImage = child->GetParamValue("Vorlanset");
  }
  files.image = files.childImage.empty() ? folder + "\\" + base + ".img" : files.childImage;
  files.childHeader = Replaced(files.childImage, ".img", ".lvdsk");
  files.header = Replaced(files.image, ".img", ".lvdsk");
  files.mirrorHeader = files.childImage.empty() ? folder + "\\" + base + "_HA.lvdsk"
                                                : Replaced(files.childImage, ".img", "_HA.lvdsk");
  return files;
}

int LVHAPlugin::CreateFirstNodeImage(HACreationRun& run) {
  const int sent = CreateImage("", "", *run.CreateFileChild(0), run.reply);
  if (sent != 0) return kNotSent;
  return Judged(run.reply);
}

int LVHAPlugin::CreateFirstNodeImageHeader(HACreationRun& run) {
  const HANodeFiles files = NodeFiles(run, 0);
  const auto command = HeaderCommand(run, files);
  if (!command.get()) return run.Refuse(kNoComObject);
  run.reply.Reset();
  if (Send(*command.get(), run.reply) != 0) return kNotSent;
  if (Good(run.reply)) return 0;
  LogManager::Instance().LogError(0, kHeaderFailure, GetHostID().GetAddress().c_str(), files.childHeader.c_str());
  return kRefused;
}

int LVHAPlugin::AddFirstNodeStorageDevice(HACreationRun& run, std::string* storageName) {
  const HANodeFiles files = NodeFiles(run, 0);
  const auto command = StorageCommand(files);
  if (!command.get()) return run.Refuse(kNoComObject);
  run.reply.Reset();
  if (Send(*command.get(), run.reply) != 0) return kNotSent;
  if (!Good(run.reply)) {
    LogManager::Instance().LogError(0, kHeaderFailure, GetHostID().GetAddress().c_str(), files.header.c_str());
    return kRefused;
  }
  *storageName = DeviceField(run.reply, "DeviceName");
  return 0;
}

int LVHAPlugin::CreateFirstNodeDevice(HACreationRun& run, const std::string& storageName, std::string* deviceName) {
  if (const HRESULT hr = GetServer()->GenerateDeviceID("Duplane", deviceName); FAILED(hr)) {
    run.reply.Reset();
    return hr;
  }
  const auto command = DeviceCommand(run, 0, *deviceName, storageName);
  if (!command.get()) return run.Refuse(kNoComObject);
  if (Send(*command.get(), run.reply) != 0) return kNotSent;
  if (!Good(run.reply)) return kRefused;
  run.made[0].mirrorDevice = *deviceName;
  run.firstDeviceId = DeviceField(run.reply, "DeviceId");
  // The server object finds the new device by this name once the later steps have replied.
  const std::string created = DeviceField(run.reply, "DeviceName");
  run.reply.SetCreatedDeviceName(created.empty() ? *deviceName : created);
  return 0;
}

int LVHAPlugin::CreatePartnerStorage(HACreationRun& run, int node, std::string* storageName) {
  LogManager& log = LogManager::Instance();
  CLumivaneServer& partner = *run.partners[node].get();
  const std::string address = run.PartnerHostID(node).GetAddress();
  const HANodeFiles files = NodeFiles(run, node);
  if (CParameters* child = run.CreateFileChild(node)) {
    if (const HRESULT hr = partner.CreateFile(com::Bstr("").get(), com::Bstr("").get(), LUMIVANE_DUPLANE_FILE, child);
        FAILED(hr)) {
      log.LogError(hr, "Error during create partner image file(%s)", address.c_str());
      run.reply.Reset();
      return hr;
    }
    run.made[node].image = true;
    const auto header = HeaderCommand(run, files);
    if (!header.get()) return run.Refuse(kNoComObject);
    if (const HRESULT hr = partner.ExecuteCommand(LUMIVANE_COMMAND, com::Bstr("").get(), header.get()); FAILED(hr)) {
      run.reply.Reset();
      log.LogError(hr, kHeaderFailure, address.c_str(), files.childHeader.c_str());
      return hr;
    }
  }
  const auto command = StorageCommand(files);
  if (!command.get()) return run.Refuse(kNoComObject);
  run.reply.Reset();
  if (const HRESULT hr = partner.ExecuteCommand(*command.get(), run.reply); FAILED(hr)) {
    run.reply.Reset();
    log.LogError(hr, "Failed to add storage device. Host='%s' header='%s', img=''", address.c_str(), files.header.c_str());
    return hr;
  }
  *storageName = DeviceField(run.reply, "DeviceName");
  run.made[node].storageDevice = *storageName;
  return 0;
}

int LVHAPlugin::CreatePartnerNodeDevice(HACreationRun& run, int node, const std::string& storageName,
                                        std::string* deviceName) {
  CLumivaneServer& partner = *run.partners[node].get();
  if (const HRESULT hr = partner.GenerateDeviceID("Duplane", deviceName); FAILED(hr)) {
    run.reply.Reset();
    return hr;
  }
  const auto command = DeviceCommand(run, node, *deviceName, storageName);
  if (!command.get()) return run.Refuse(kNoComObject);
  run.reply.Reset();
  if (const HRESULT hr = partner.ExecuteCommand(*command.get(), run.reply); FAILED(hr)) {
    run.reply.Reset();
    return hr;
  }
  run.made[node].mirrorDevice = *deviceName;
  return 0;
}

}  // namespace lumivanex
