// The server object's members for files, devices and targets: creation through the plug-in
// creators, commands and control requests of a script's own, and removals.
#include "automation/core/errors/reply_detail.h"
#include "automation/core/log/library_log.h"
#include "automation/core/log/log_enter_leave.h"
#include "automation/core/server/lumivane_server.h"
#include "automation/objects/object_making.h"
#include "automation/model/plugins/lv_plugin.h"
#include "automation/objects/parameters/parameters_object.h"
#include "automation/objects/targets/target_object.h"
#include "control_client/response.h"
#include "foundation/xml/document.h"
#include "foundation/xml/node_list.h"

namespace lumivanex {
namespace {

// "<path>\<name><extension>" when both are given; nothing otherwise.
std::optional<std::string> FileOf(const std::string& path, const std::string& name, const char* extension) {
  if (path.empty() || name.empty()) return std::nullopt;
  return std::string(path).append("\\").append(name).append(extension);
}

std::string PathName(const std::string& path, const std::string& name, const char* extension) {
  return std::string(path).append("\\").append(name).append(extension);
}

}  // namespace

CParameters* CLumivaneServer::BagOf(IParameters* builder, HRESULT* hr) {
  CParameters* bag = CParameters::FromInterface(builder);
  *hr = bag ? S_OK : E_INVALIDARG;
  return bag;
}

HRESULT CLumivaneServer::CreateFile(BSTR Path, BSTR Name, LUMIVANE_FILE_TYPE fileType, IParameters* builder) {
  LogEnterLeave trace("CLumivaneServer::CreateFile");
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  HRESULT hr = S_OK;
  CParameters* bag = BagOf(builder, &hr);
  if (!bag) return hr;
  if (FAILED(hr = RefuseUnsendable(*bag))) return hr;
  const std::string path = com::ToUtf8(Path);
  const std::string name = com::ToUtf8(Name);
  switch (fileType) {
    case LUMIVANE_IMAGE_FILE:
      if (const auto file = FileOf(path, name, ".img")) bag->AppendParam("CreateImage", *file);
      bag->AppendParam("pluginname", "Vorlanset");
      bag->SetCommandName("createVorlanset");
      break;
    case LUMIVANE_REZ_IMAGE_FILE:
      if (const auto file = FileOf(path, name, ".rez")) bag->AppendParam("CreateImage", *file);
      bag->AppendParam("pluginname", "REZ");
      bag->SetCommandName("createREZFile");
      break;
    case LUMIVANE_DUPLANE_FILE:
      if (const auto file = FileOf(path, name, ".img")) bag->AppendParam("Vorlanset", *file);
      break;
    case LUMIVANE_VT_IMAGE_FILE: {
      if (const auto file = FileOf(path, name, ".lvdsk")) bag->AppendParam("CreateImage", *file);
      const std::string pattern = bag->GetParamValue("Pattern");
      if (pattern.empty()) return ReportServerError(LUMIVANE_ERR_ERROR, "Pattern parameter is empty.");
      bag->RemoveParam("Pattern");
      bag->AppendParam("Pattern", pattern + ".vtlp");
      bag->AppendParam("pluginname", "VTL");
      bag->SetCommandName("createVTLHeader");
      break;
    }
    case LUMIVANE_DD_FILE:
      if (const auto file = FileOf(path, name, ".spsp")) bag->AppendParam("DataPath", *file);
      bag->AppendParam("pluginname", "lsfs");
      bag->SetCommandName("createDDStorage");
      break;
  }
  const SharedPtr<LVPlugin> plugin = GetPlugin(fileType);
  if (!plugin.Get()) return ReportServerError(LUMIVANE_ERR_PLUGIN_DOES_NOT_SUPPORT);
  // The path and name went into the bag too.
  if (FAILED(hr = RefuseUnsendable(*bag))) return hr;
  CLVResponse reply(Profile::kAutomation);
  if (plugin->CreateImage("", "", *bag, reply) != 0) return ReportServerError(LUMIVANE_ERR_ERROR, "Connection lost");
  if (reply.IsOK() && reply.IsSucceeded()) return S_OK;
  const std::string detail = ReplyDetail(reply);
  LogManager::Instance().LogError(0, "%s", detail.c_str());
  return ReportServerError(LUMIVANE_ERR_ERROR, detail);
}

HRESULT CLumivaneServer::CreateDevice(BSTR Path, BSTR Name, LUMIVANE_DEVICE_TYPE fileType, IParameters* builder,
                                      IDevice** retVal) {
  LogEnterLeave trace("CLumivaneServer::CreateDevice");
  LogManager& log = LogManager::Instance();
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  if (!retVal) return E_POINTER;
  HRESULT hr = S_OK;
  CParameters* bag = BagOf(builder, &hr);
  if (!bag) return hr;
  if (FAILED(hr = RefuseUnsendable(*bag))) return hr;
  const std::string path = com::ToUtf8(Path);
  const std::string name = com::ToUtf8(Name);
  struct Naming {
    const char* prefix;
    const char* moduleId;
  };
  std::optional<Naming> naming;
  switch (fileType) {
    case LUMIVANE_IMAGE_DEVICE: naming = Naming{"Vorlanset", "Vorlanset"}; break;
    case LUMIVANE_REZ_DEVICE: naming = Naming{"REZ", "REZ"}; break;
    case LUMIVANE_VT_DEVICE: naming = Naming{"VTL", ""}; break;
    case LUMIVANE_RAM_DEVICE: naming = Naming{"RamDrive", "RamDrive"}; break;
    case LUMIVANE_DD_LSFS_DEVICE: naming = Naming{"lsfs", "lsfs"}; break;
    default: break;
  }
  if (fileType == LUMIVANE_CUSTOM_DEVICE) {
    const std::string plugin = bag->GetParamValue("plugin");
    if (plugin.empty()) {
      return ReportServerError(LUMIVANE_ERR_ERROR,
                               "You must specify plugin name. Example: AppendParam(\"plugin\", \"Vorlanset\");");
    }
    std::string deviceName;
    if (FAILED(hr = GenerateDeviceID(plugin, &deviceName))) return hr;
    bag->RemoveParam("plugin");
    bag->SetRawHead("add " + deviceName);
    CLVResponse reply(Profile::kAutomation);
    if (FAILED(hr = ExecuteCommand(*bag, reply))) {
      *retVal = nullptr;
      return hr;
    }
    if (FAILED(hr = CreateDeviceObject(fileType, reply, retVal))) return hr;
    return *retVal ? S_OK : ReportServerError(LUMIVANE_ERR_ERROR, "Bad server response");
  }
  if (naming) {
    std::string deviceName;
    if (FAILED(hr = GenerateDeviceID(naming->prefix, &deviceName))) return hr;
    if (fileType == LUMIVANE_IMAGE_DEVICE) {
      if (const auto file = FileOf(path, name, ".img")) bag->AppendParam("fileName", *file);
    } else if (fileType == LUMIVANE_REZ_DEVICE) {
      bag->AppendParam("fileName", PathName(path, name, ".rez"));
    } else if (fileType == LUMIVANE_VT_DEVICE) {
      bag->AppendParam("fileName", PathName(path, name, ".lvdsk"));
    } else if (fileType == LUMIVANE_DD_LSFS_DEVICE) {
      if (const auto file = FileOf(path, name, ".spsp")) bag->AppendParam("DataPath", *file);
    }
    bag->AppendParam("DeviceName", deviceName);
    bag->SetModuleId(naming->moduleId);
  }
  log.LogInfo("%s", "find plugin...");
  const SharedPtr<LVPlugin> plugin = GetPlugin(fileType);
  if (!plugin.Get()) {
    log.LogInfo("%s", "Plugin not found...");
    return ReportServerError(LUMIVANE_ERR_PLUGIN_DOES_NOT_SUPPORT);
  }
  if (FAILED(hr = RefuseUnsendable(*bag))) return hr;
  log.LogInfo("%s", "Creating device...");
  CLVResponse reply(Profile::kAutomation);
  const int created = plugin->CreateDevice(path, name, *bag, reply);
  if (created == 0) {
    *retVal = nullptr;
    log.LogInfo("%s", "Device created successfully!");
    log.LogInfo("Get %s device object", bag->GetParamValue("DeviceName").c_str());
    if (FAILED(hr = CreateDeviceObject(fileType, reply, retVal))) return hr;
    return *retVal ? S_OK : ReportServerError(LUMIVANE_ERR_ERROR, "Bad server response");
  }
  if (created == LVPlugin::kRefused) {
    log.LogInfo("%s", "Error during creating device");
    const std::string detail = ReplyDetail(reply);
    log.LogInfo("%s", detail.c_str());
    return ReportServerError(LUMIVANE_ERR_ERROR, detail);
  }
  log.LogInfo("Error code %d", created);
  // A failure of a server object the creator used (a mirrored device's partner) has its error
  // information set already.
  if (FAILED(created)) return created;
  // A creator's "not sent" is a lost connection, never a success.
  return ReportServerError(created == LVPlugin::kNotSent ? LUMIVANE_ERR_CONNECTION_LOST : LUMIVANE_ERR_ERROR);
}

HRESULT CLumivaneServer::CreateTarget(BSTR targetAlias, BSTR TargetName, IParameters* builder, ITarget** retVal) {
  LogEnterLeave trace("CLumivaneServer::CreateTarget");
  return DefineTarget(targetAlias, TargetName, builder, false, retVal);
}

HRESULT CLumivaneServer::DefineTarget(BSTR targetAlias, BSTR TargetName, IParameters* builder, bool redefine,
                                      ITarget** retVal) {
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  if (!retVal) return E_POINTER;
  HRESULT hr = S_OK;
  CParameters* bag = BagOf(builder, &hr);
  if (!bag) return hr;
  if (FAILED(hr = RefuseUnsendable(*bag))) return hr;
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(bag->GetCommandText())) return ReportServerError(LUMIVANE_ERR_BAD_PARAMETERS);
  const xml::XmlElement cmd = document.GetRoot();
  if (!cmd.IsValid() || cmd.GetName() != "cmd") return ReportServerError(LUMIVANE_ERR_ERROR, "Bad parameters.");
  com::Ptr<com::Instance<CParameters>> command;
  if (FAILED(hr = CParameters::Make(&command))) return hr;
  command->SetCommandName(redefine ? "redefineTarget" : "addTarget");
  const std::string alias = com::ToUtf8(targetAlias);
  std::string name = com::ToUtf8(TargetName);
  if (name.empty()) name = IqnNamingAuthority().append(":").append(hostId_.GetAddress()).append("-").append(alias);
  command->AppendParam("TargetName", name);
  std::string devices;
  const xml::XmlNodeList named = cmd.GetChildren("DeviceName");
  for (int i = 0; i < named.GetCount(); ++i) {
    const std::string device = named.GetItem(i).GetText();
    if (device.empty()) continue;
    if (!devices.empty()) devices += ",";
    devices += device;
  }
  if (const xml::XmlElement clustered = cmd.GetChild("clustered"); clustered.IsValid()) {
    command->AppendParam("clustered", clustered.GetText());
  }
  command->AppendParam("Devices", devices);
  command->AppendParam("TargetAlias", alias);
  CLVResponse reply(Profile::kAutomation);
  hr = ExecuteCommand(*command.get(), reply);
  command.Reset();
  if (FAILED(hr)) {
    LogManager::Instance().LogError(0, "%s failed! Host=%s, targetAlias=%s", redefine ? "RedefineTarget" : "CreateTarget",
                                    hostId_.GetText().c_str(),
                                    alias.c_str());
    return hr;
  }
  Refresh();
  *retVal = nullptr;
  const SharedPtr<Target> target = GetTarget(name);
  if (!target.Get()) return S_OK;
  com::Ptr<com::Instance<CTarget>> object;
  if (FAILED(hr = MakeObject(&object))) return hr;
  object->SetTarget(target);
  return object->QueryInterface(ITarget::kIid, reinterpret_cast<void**>(retVal));
}

HRESULT CLumivaneServer::ExecuteCommand(LUMIVANE_COMMAND_TYPE cmdType, BSTR commandName, IParameters* builder) {
  LogEnterLeave trace("CLumivaneServer::ExecuteCommand");
  ClearObjectError();
  if (cmdType != LUMIVANE_COMMAND && cmdType != LUMIVANE_CONTROL_REQUEST) return S_OK;
  HRESULT hr = S_OK;
  CParameters* bag = BagOf(builder, &hr);
  if (!bag) return hr;
  if (FAILED(hr = RefuseUnsendable(*bag))) return hr;
  CLVResponse reply(Profile::kAutomation);
  if (cmdType == LUMIVANE_CONTROL_REQUEST) {
    const std::string receiver = bag->GetParamValue("sendTo");
    if (receiver.empty()) {
      return ReportServerError(LUMIVANE_ERR_ERROR,
                               "Control request target is not specified. You must set 'SendTo' parameter");
    }
    bag->RemoveParam("sendTo");
    bag->SetRawHead("control " + receiver);
    return ExecuteCommand(*bag, reply);
  }
  const std::string name = com::ToUtf8(commandName);
  if (name == "setTargetClustered") return SetTargetClustered(*bag);
  if (name == "remove") {
    bag->SetCommandName("remove");
    return Remove(*bag);
  }
  bag->SetCommandName(name);
  return ExecuteCommand(*bag, reply);
}

HRESULT CLumivaneServer::RemoveFile(BSTR Path, LUMIVANE_DEVICE_TYPE DeviceType) {
  LogEnterLeave trace("CLumivaneServer::RemoveFile");
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  const std::string path = com::ToUtf8(Path);
  if (path.empty()) return ReportServerError(LUMIVANE_ERR_ERROR, "File path is empty");
  const char* plugin = DeviceType == LUMIVANE_IMAGE_DEVICE ? "Vorlanset" : DeviceType == LUMIVANE_REZ_DEVICE ? "REZ" : nullptr;
  // Only these two kinds of file can be removed: any other type would send a command without a name.
  if (!plugin) {
    return ReportServerError(LUMIVANE_ERR_BAD_PARAMETERS,
                             "the device type " + std::to_string(DeviceType) + " has no file to remove");
  }
  com::Ptr<com::Instance<CParameters>> bag;
  HRESULT hr = CParameters::Make(&bag);
  if (FAILED(hr)) return hr;
  bag->AppendParam("DeleteDeviceFile", path);
  bag->AppendParam("pluginname", plugin);
  bag->SetCommandName("removeVorlanset");
  CLVResponse reply(Profile::kAutomation);
  // The plug-in answers a refusal in the request's value, not in the status.
  reply.SetResultKey("RemoveImage");
  return ExecuteCommand(*bag.get(), reply);
}

HRESULT CLumivaneServer::RemoveCommand(const std::string& deviceId, VARIANT_BOOL force,
                                       com::Ptr<com::Instance<CParameters>>* bag) {
  if (const HRESULT hr = CParameters::Make(bag); FAILED(hr)) return hr;
  (*bag)->SetCommandName("remove");
  (*bag)->AppendParam("deviceID", deviceId);
  (*bag)->AppendParam("force", force ? "yes" : "no");
  return S_OK;
}

HRESULT CLumivaneServer::RemoveDevice(BSTR DeviceId, VARIANT_BOOL forceRemove) {
  LogEnterLeave trace("CLumivaneServer::RemoveDevice");
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  const std::string deviceId = com::ToUtf8(DeviceId);
  if (deviceId.empty()) return ReportServerError(LUMIVANE_ERR_ERROR, "Device name is empty");
  const SharedPtr<Device> device = LookupDeviceByID(deviceId);
  if (!device.Get()) return ReportServerError(LUMIVANE_ERR_ERROR, "Device does not exist");
  com::Ptr<com::Instance<CParameters>> bag;
  HRESULT hr = RemoveCommand(deviceId, forceRemove, &bag);
  if (FAILED(hr)) return hr;
  CLVResponse reply(Profile::kAutomation);
  if (SUCCEEDED(hr = ExecuteCommand(*bag.get(), reply))) deviceCache_.erase(device->GetName());
  return hr;
}

HRESULT CLumivaneServer::RemoveTarget(BSTR TargetName, VARIANT_BOOL forceRemove) {
  LogEnterLeave trace("CLumivaneServer::RemoveTarget");
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  const std::string name = com::ToUtf8(TargetName);
  if (name.empty()) return ReportServerError(LUMIVANE_ERR_ERROR, "Target name is empty.");
  const SharedPtr<Target> target = GetTarget(name);
  if (!target.Get()) return ReportServerError(LUMIVANE_ERR_ERROR, "Target does not exist");
  com::Ptr<com::Instance<CParameters>> bag;
  HRESULT hr = RemoveCommand(target->GetTargetId(), forceRemove, &bag);
  if (FAILED(hr)) return hr;
  CLVResponse reply(Profile::kAutomation);
  if (SUCCEEDED(hr = ExecuteCommand(*bag.get(), reply))) targetCache_.erase(name);
  return hr;
}

HRESULT CLumivaneServer::RemoveDeviceEx(BSTR DeviceId, VARIANT_BOOL forceRemove, IParameters* params) {
  LogEnterLeave trace("CLumivaneServer::RemoveDeviceEx");
  ClearObjectError();
  if (!connected_) return ReportServerError(LUMIVANE_ERR_SERVER_DISCONNECTED);
  HRESULT hr = S_OK;
  CParameters* bag = BagOf(params, &hr);
  if (!bag) return hr;
  if (FAILED(hr = RefuseUnsendable(*bag))) return hr;
  const std::string deviceId = com::ToUtf8(DeviceId);
  if (deviceId.empty()) return ReportServerError(LUMIVANE_ERR_ERROR, "Device name is empty");
  if (!LookupDeviceByID(deviceId).Get()) return ReportServerError(LUMIVANE_ERR_ERROR, "Device does not exist");
  bag->SetCommandName("remove");
  bag->AppendParam("deviceID", deviceId);
  bag->AppendParam("force", forceRemove ? "yes" : "no");
  return Remove(*bag);
}

}  // namespace lumivanex
