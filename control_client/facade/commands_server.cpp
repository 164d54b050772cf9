// The command functions of events, server logs, the appliance, the server's options, network,
// control-interface settings, files and performance.
#include <string>

#include "control_client/command_builder.h"
#include "control_client/connection/sockets_storage.h"
#include "control_client/facade/command_exchange.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/logs/server_logs_receiver.h"
#include "control_client/line_guard.h"
#include "control_client/response.h"
#include "foundation/xml/xml_error.h"
#include "platform/os/clock.h"

namespace LumivaneFacade {
namespace {

constexpr unsigned kService = CLVSocketsStorage::kServiceChannel;

int Simple(const HostID& host, CLVResponse* response, const char* name, unsigned channel,
           Carried carried = Carried::kConsoleOnly) {
  return Exchange(host, response, Command{name}, channel, carried);
}

int OneParam(const HostID& host, CLVResponse* response, const char* name, const char* param,
             const std::string& value, unsigned channel, Carried carried = Carried::kConsoleOnly) {
  return Exchange(host, response, Command{name}.Param(param, value), channel, carried);
}

// A log download whose copy could not be made or written failed, whatever the server answered;
// the exchange itself went well, so the server is not lost (a copy's name too long for the
// console's file system, a folder in its place).
int Downloaded(int sent, CLVResponse* response, const SharedPtr<ServerLogsReceiver>& receiver) {
  if (sent == kResponseOk && response != nullptr && receiver.Get() != nullptr && receiver->Failed()) {
    response->SetResult(CLVResponse::kInvalidParameterCode, true,
                        "The log's local copy could not be written in the console's logs folder.");
  }
  return sent;
}

}  // namespace

int GetEvents(const HostID& host, CLVResponse* response, const std::string& eventUid,
              ICustomCommandReceiver* receiver) {
  return Exchange(host, response, Command{"getEvents"}.Param("eventUID", eventUid), kMain,
                  Carried::kConsoleOnly, receiver);
}

int GetEvents(const HostID& host, CLVResponse* response) {
  return OneParam(host, response, "getEvents", "eventUID", "4294967295", kMain);
}

int GetListNotificationTypes(const HostID& host, CLVResponse* response) {
  return Simple(host, response, "getListNotificationTypes", kMain);
}

int GetEventActionsList(const HostID& host, CLVResponse* response, unsigned channel) {
  return Simple(host, response, "getEventActionsList", channel);
}

int AddEventAction(const HostID& host, CLVResponse* response, const std::string& type,
                   const std::string& severity, const std::string& plugins,
                   const std::string& paramsXml) {
  if (response == nullptr || CurrentProfile() == Profile::kAutomation) return kResponseFailed;
  // The settings bear the names of the action's plug-in, which no line of the table lists: the
  // command is written as its own line, each setting an option after the rule's three (a value
  // that would change the line's shape refuses it).
  std::string line;
  try {
    LVCommandBuilder command("addEventAction");
    command.SetRawLineMode("eventaction -cmd:add");
    command.AddParam("type", type);
    command.AddParam("severity", severity);
    command.AddParam("plugins", plugins);
    command.ImportParams(paramsXml);
    line = command.GetXml();
  } catch (const CommandRefused& refused) {
    return SocketsStorage().RefuseCommand(host, response, refused.what());
  } catch (const xml::XmlError&) {
    return SocketsStorage().RefuseCommand(
        host, response, "the command 'addEventAction' is not sent: a value holds a NUL");
  }
  return SendCommandRaw(host, response, line, CommandTimeout(), kMain);
}

int RemoveEventAction(const HostID& host, CLVResponse* response, const std::string& id) {
  return OneParam(host, response, "removeEventAction", "id", id, kMain);
}

int GetLogList(const HostID& host, CLVResponse* response) {
  return Simple(host, response, "getloglist", kMain);
}

int GetLog(const HostID& host, CLVResponse* response, const std::string& logFileName,
           std::int64_t offset, const SharedPtr<ServerLogsReceiver>& receiver) {
  Command command{"getlog"};
  if (!logFileName.empty()) {
    command.Param("LogFileName", logFileName);
    if (offset > 0) command.Param("Offset", std::to_string(offset));
  }
  return Downloaded(Exchange(host, response, command, kMain, Carried::kConsoleOnly, receiver.Get()),
                    response, receiver);
}

int VSAReboot(const HostID& host, CLVResponse* response) {
  return Simple(host, response, "VSAReboot", kService);
}

int GetVSALogsList(const HostID& host, CLVResponse* response) {
  return Simple(host, response, "getVSALogsList", kService);
}

int GetVSALogFile(const HostID& host, CLVResponse* response, const std::string& fileName,
                  const SharedPtr<ServerLogsReceiver>& receiver) {
  return Downloaded(Exchange(host, response, Command{"getVSALogFile"}.Param("filename", fileName),
                             kService, Carried::kConsoleOnly, receiver.Get()),
                    response, receiver);
}

int GetVSAStorageDisks(const HostID& host, CLVResponse* response) {
  return Simple(host, response, "getVSAStorageDisks", kService);
}

int GetVSAStorageDisksInfo(const HostID& host, CLVResponse* response) {
  return Simple(host, response, "getVSAStorageDisksInfo", kService);
}

int GetVSAInterfacesList(const HostID& host, CLVResponse* response) {
  return Simple(host, response, "getVSAInterfacesList", kService);
}

namespace {

int HardDriveVolume(const HostID& host, CLVResponse* response, const std::string& device,
                    const char* task) {
  return Exchange(host, response,
                  Command{"createVSAHardDriveVolume"}.Param("device", device).Param("task", task),
                  kService, Carried::kConsoleOnly);
}

}  // namespace

int FormatVSAHardDriveVolume(const HostID& host, CLVResponse* response, const std::string& device) {
  return HardDriveVolume(host, response, device, "format");
}

int CreateVSAHardDriveVolume(const HostID& host, CLVResponse* response, const std::string& device) {
  return HardDriveVolume(host, response, device, "create");
}

int MountVSAHardDrive(const HostID& host, CLVResponse* response, const std::string& device) {
  return OneParam(host, response, "mountVSAHardDrive", "device", device, kService);
}

int UnmountVSAHardDrive(const HostID& host, CLVResponse* response, const std::string& device) {
  return OneParam(host, response, "unmountVSAHardDrive", "device", device, kService);
}

int GetServerInformation(const HostID& host, CLVResponse* response, unsigned channel) {
  return Simple(host, response, "getServerInformation", channel);
}

int GetListPlugins(const HostID& host, CLVResponse* response, unsigned channel) {
  return Simple(host, response, "getListPlugins", channel, Carried::kBoth);
}

int GetSrvOptionsParam(const HostID& host, CLVResponse* response, const std::string& name) {
  return OneParam(host, response, "getSrvOptionsParam", "paramName", name, kMain, Carried::kBoth);
}

int SetSrvOptionsParam(const HostID& host, CLVResponse* response, const std::string& name,
                       const std::string& value, unsigned channel) {
  return Exchange(host, response,
                  Command{"setSrvOptionsParam"}.Param("paramName", name).Param("paramValue", value),
                  channel, Carried::kBoth);
}

int QueryNumaInfo(const HostID& host, CLVResponse* response) {
  return Simple(host, response, "queryNumaInfo", kMain);
}

int GetExpFeaturesList(const HostID& host, CLVResponse* response) {
  return Simple(host, response, "getExpFeaturesList", kMain);
}

int SetExpFeaturesTouse(const HostID& host, CLVResponse* response, const std::string& operation,
                        const std::list<std::string>& modules) {
  Command command{"setExpFeaturesTouse"};
  command.Param("operation", operation);
  // The line has one place for the modules: they go as one list, as a target's devices do.
  std::string list;
  for (const std::string& module : modules) list.append(list.empty() ? "" : ",").append(module);
  if (!list.empty()) command.Param("module", list);
  return Exchange(host, response, command, kMain, Carried::kConsoleOnly);
}

int GetDHCPConfig(const HostID& host, CLVResponse* response, unsigned channel) {
  return OneParam(host, response, "GetDHCPConfig", "task", "getcfg", channel);
}

int GetNetworkInterfacesWithMask(const HostID& host, CLVResponse* response, unsigned channel) {
  return Simple(host, response, "getNetworkInterfacesWithMask", channel, Carried::kBoth);
}

int GetListStoragePools(const HostID& host, CLVResponse* response) {
  return Simple(host, response, "GetListStoragePools", kMain, Carried::kAutomationOnly);
}

int GetNetworkInterfaces(const HostID& host, CLVResponse* response, unsigned channel) {
  return Simple(host, response, "getNetworkInterfaces", channel);
}

int GetISNSServers(const HostID& host, CLVResponse* response) {
  return Simple(host, response, "getISNSServers", kMain);
}

int SetISNSServer(const HostID& host, CLVResponse* response, const std::string& serverList) {
  return OneParam(host, response, "setISNSServer", "iSNSlist", serverList, kMain);
}

int GetDefaultListenPort(const HostID& host, CLVResponse* response) {
  return Simple(host, response, "getDefaultListenPort", kMain);
}

int GetActivePorts(const HostID& host, CLVResponse* response) {
  return Simple(host, response, "getActivePorts", kMain, Carried::kBoth);
}

int GetListenPorts(const HostID& host, CLVResponse* response) {
  return Simple(host, response, "getListenPorts", kMain);
}

int GetNoListenPorts(const HostID& host, CLVResponse* response) {
  return Simple(host, response, "getNoListenPorts", kMain);
}

int SetListenPorts(const HostID& host, CLVResponse* response, const std::string& ports,
                   bool listen) {
  if (!listen) return SetNoListenPorts(host, response, ports);
  return OneParam(host, response, "setListenPorts", "paramValue", ports, kMain);
}

int SetNoListenPorts(const HostID& host, CLVResponse* response, const std::string& ports) {
  const int result = OneParam(host, response, "setNoListenPorts", "paramValue", ports, kMain);
  if (result == kResponseOk) os::Sleep(2000);
  return result;
}

namespace {

int CtrlGet(const HostID& host, CLVResponse* response, const char* name) {
  return Simple(host, response, name, kMain);
}

int CtrlSet(const HostID& host, CLVResponse* response, const char* name, const char* param,
            const std::string& value) {
  return OneParam(host, response, name, param, value, kMain);
}

}  // namespace

int GetSrvCtrlLogin(const HostID& h, CLVResponse* r) { return CtrlGet(h, r, "getSrvCtrlLogin"); }
int SetSrvCtrlLogin(const HostID& h, CLVResponse* r, const std::string& v) {
  return CtrlSet(h, r, "setSrvCtrlLogin", "login", v);
}
int GetSrvCtrlPassword(const HostID& h, CLVResponse* r) {
  return CtrlGet(h, r, "getSrvCtrlPassword");
}
int SetSrvCtrlPassword(const HostID& h, CLVResponse* r, const std::string& v) {
  return CtrlSet(h, r, "setSrvCtrlPassword", "password", v);
}
int GetSrvCtrlAuthMode(const HostID& h, CLVResponse* r) {
  return CtrlGet(h, r, "getSrvCtrlAuthMode");
}
int SetSrvCtrlAuthMode(const HostID& h, CLVResponse* r, const std::string& v) {
  return CtrlSet(h, r, "setSrvCtrlAuthMode", "authMode", v);
}
int GetSrvCtrlCHAPServerName(const HostID& h, CLVResponse* r) {
  return CtrlGet(h, r, "getSrvCtrlCHAPServerName");
}
int SetSrvCtrlCHAPServerName(const HostID& h, CLVResponse* r, const std::string& v) {
  return CtrlSet(h, r, "setSrvCtrlCHAPServerName", "chapLogin", v);
}
int GetSrvCtrlCHAPServerSecret(const HostID& h, CLVResponse* r) {
  return CtrlGet(h, r, "getSrvCtrlCHAPServerSecret");
}
int SetSrvCtrlCHAPServerSecret(const HostID& h, CLVResponse* r, const std::string& v) {
  return CtrlSet(h, r, "setSrvCtrlCHAPServerSecret", "chapSecret", v);
}
int GetSrvCtrlCHAPClientName(const HostID& h, CLVResponse* r) {
  return CtrlGet(h, r, "getSrvCtrlCHAPClientName");
}
int SetSrvCtrlCHAPClientName(const HostID& h, CLVResponse* r, const std::string& v) {
  return CtrlSet(h, r, "setSrvCtrlCHAPClientName", "peerName", v);
}
int GetSrvCtrlCHAPClientSecret(const HostID& h, CLVResponse* r) {
  return CtrlGet(h, r, "getSrvCtrlCHAPClientSecret");
}
int SetSrvCtrlCHAPClientSecret(const HostID& h, CLVResponse* r, const std::string& v) {
  return CtrlSet(h, r, "setSrvCtrlCHAPClientSecret", "peerSecret", v);
}
int GetSrvCtrlInterface(const HostID& h, CLVResponse* r) {
  return CtrlGet(h, r, "getSrvCtrlInterface");
}
int SetSrvCtrlInterface(const HostID& h, CLVResponse* r, const std::string& v) {
  return CtrlSet(h, r, "setSrvCtrlInterface", "ipAddress", v);
}
int GetSrvCtrlInterfacePort(const HostID& h, CLVResponse* r) {
  return CtrlGet(h, r, "getSrvCtrlInterfacePort");
}
int SetSrvCtrlInterfacePort(const HostID& h, CLVResponse* r, const std::string& v) {
  return CtrlSet(h, r, "setSrvCtrlInterfacePort", "portNumber", v);
}

int GetListDir(const HostID& host, CLVResponse* response, const std::string& filePath,
               unsigned channel) {
  return OneParam(host, response, "cmdGetListDir", "filePath", filePath, channel);
}

int GetFilePathInfo(const HostID& host, CLVResponse* response, const std::string& pathAlias,
                    const std::string& filePath, unsigned channel) {
  return Exchange(host, response,
                  Command{"cmdGetFilePathInfo"}.Param("pathAlias", pathAlias).Param("filePath", filePath),
                  channel, Carried::kConsoleOnly);
}

int DetectDefaultStoragePoolPath(const HostID& host, CLVResponse* response, unsigned channel) {
  return Simple(host, response, "cmdDetectDefaultStoragePoolPath", channel);
}

int GetVorlansetSize(const HostID& host, CLVResponse* response, const std::string& imagePath,
                     const std::string& pluginName, unsigned channel) {
  if (response != nullptr) {
    response->SetResultKey("FileSize");
    // The figure is the answer: only a refusal ("Failed: ...") fails the reply.
    response->SetFailureMarker("Failed");
  }
  return Exchange(host, response,
                  Command{"getVorlansetSize"}.Param("vorlansetPath", imagePath).Param("pluginname", pluginName),
                  channel, Carried::kBoth);
}

int GetDiskSize(const HostID& host, CLVResponse* response, const std::string& imagePath,
                unsigned channel) {
  return Exchange(host, response,
                  Command{"GetDiskSize"}.Param("vorlansetPath", imagePath).Param("pluginname", "FileBrowser"),
                  channel, Carried::kConsoleOnly);
}

int GetFreeSpace(const HostID& host, CLVResponse* response, const std::string& imagePath,
                 unsigned channel) {
  return Exchange(host, response,
                  Command{"GetFreeSpace"}.Param("vorlansetPath", imagePath).Param("pluginname", "FileBrowser"),
                  channel, Carried::kConsoleOnly);
}

int GetLumiPackContainer(const HostID& host, CLVResponse* response,
                         const std::string& containerPath) {
  return Exchange(host, response,
                  Command{"getLumiPackContainer"}
                      .Param("Query", "LumiPackContainer")
                      .Param("ContainerPath", containerPath),
                  kMain, Carried::kConsoleOnly);
}

int GetPerformance(const HostID& host, CLVResponse* response, const std::string& id,
                   const std::string& begin, const std::string& end, const std::string& type,
                   ICustomCommandReceiver* receiver) {
  return Exchange(host, response,
                  Command{"getPerformance"}
                      .Param("id", id)
                      .Param("begin", begin)
                      .Param("end", end)
                      .Param("type", type),
                  kMain, Carried::kBoth, receiver);
}

int GetPerformanceCounters(const HostID& host, CLVResponse* response, std::uint16_t id,
                           int time) {
  return Exchange(host, response,
                  Command{"getPerformanceCounters"}
                      .Param("id", std::to_string(id))
                      .Param("time", std::to_string(time)),
                  kMain, Carried::kConsoleOnly);
}

int GetPerformanceCounters(const HostID& host, CLVResponse* response) {
  return Simple(host, response, "getPerformanceCounters", kMain);
}

}  // namespace LumivaneFacade
