// The controller's server queries: lists as objects, a server's interfaces, a test login,
// device names for wizards, a raw command for plug-ins and the access rules. They change no
// model and report no lost connection.
#include <algorithm>
#include <functional>

#include "console/controller/console_front_controller.h"
#include "console/controller/host_login_data.h"
#include "console/model/network_interface_address.h"
#include "console/model/acl_rules.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/reply_response.h"
#include "console/model/target.h"
#include "console/services/localization/localization_manager.h"
#include "control_client/connection/sockets_storage.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/facade/socket_service_handle_holder.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/parameters.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/node_list.h"

namespace {

// Calls `each` with every child named `name` of the reply's "response" element, in document
// order, until it answers false. A reply that does not parse has none.
void ForEachRecord(const std::string& reply, const char* name,
                   const std::function<bool(const xml::XmlElement&)>& each) {
  xml::XmlDocument document;
  const xml::XmlElement response = ResponseOf(document, reply);
  if (!response.IsValid()) return;
  const xml::XmlNodeList records = response.GetChildren(name);
  for (int i = 0; i < records.GetCount(); ++i) {
    if (!each(records.GetItem(i))) return;
  }
}

// Opens a numbered channel and logs in on it; the channel's number in `channel` (0 when none
// was opened). `failure` 1 when no connection was made, 2 when the login was refused (the
// connection on the channel is then removed).
bool LoginOnChannel(const HostID& server, const HostLoginData& login, unsigned& channel, int& failure,
                    std::string* reason = nullptr) {
  CLVResponse response;
  channel = 0;
  const auto said = [&] {
    if (reason != nullptr) *reason = response.GetDescription();
  };
  if (LumivaneFacade::OpenChannel(server, &response, &channel) == 1) {
    channel = 0;
    failure = 1;
    said();
    return false;
  }
  const int result =
      login.useChap
          ? LumivaneFacade::LoginChap(server, &response, login.name, login.secret, login.peerName,
                                      login.peerSecret, login.secureChannel, channel)
          : LumivaneFacade::Login(server, &response, login.name, login.secret, channel);
  if (result == 1 || !response.IsOK()) {
    LumivaneFacade::RemoveConnection(server, channel);
    channel = 0;
    failure = 2;
    said();
    return false;
  }
  return true;
}

// The number after `baseName` at the start of `name`: its leading decimal digits, 0 when there
// are none; -1 when the name does not begin with the base name.
long long NumberAfterBase(const std::string& name, const std::string& baseName) {
  if (name.compare(0, baseName.size(), baseName) != 0) return -1;
  unsigned long long number = 0;
  for (std::size_t i = baseName.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (c < '0' || c > '9') break;
    number = number * 10 + static_cast<unsigned>(c - '0');
    if (number > 0xFFFFFFFFull) return 0;
  }
  return static_cast<long long>(number);
}

}  // namespace

unsigned ConsoleFrontController::GetMaxDeviceNameNumber(const HostID& server,
                                                        const std::string& baseName,
                                                        unsigned channel) {
  CLVResponse response;
  if (LumivaneFacade::GetListDevice(server, &response, channel) != 0 || !response.IsSucceeded()) {
    return 0;
  }
  long long highest = 0;
  ForEachRecord(response.GetXmlText(), "Device", [&](const xml::XmlElement& device) {
    highest = std::max(highest, NumberAfterBase(device.GetChildText("DeviceName", ""), baseName));
    return true;
  });
  return static_cast<unsigned>(highest);
}

std::vector<SharedPtr<Device>> ConsoleFrontController::GetDevices(const HostID& server,
                                                                  unsigned channel,
                                                                  const std::string& deviceName) {
  std::vector<SharedPtr<Device>> devices;
  CLVResponse response;
  if (LumivaneFacade::GetListDevice(server, &response, false, channel) != 0 || !response.IsOK()) {
    return devices;
  }
  ForEachRecord(response.GetXmlText(), "Device", [&](const xml::XmlElement& element) {
    const SharedPtr<Device> device = CreateDeviceFromXml(element, nullptr);
    if (device.Get() == nullptr) return true;
    if (deviceName.empty()) {
      devices.push_back(device);
      return true;
    }
    if (device->GetDeviceName() != deviceName) return true;
    devices.push_back(device);
    return false;
  });
  return devices;
}

std::vector<SharedPtr<Target>> ConsoleFrontController::GetTargets(const HostID& server,
                                                                  unsigned channel,
                                                                  const std::string& targetName) {
  std::vector<SharedPtr<Target>> targets;
  CLVResponse response;
  if (LumivaneFacade::GetListTargets(server, &response, channel) != 0 || !response.IsOK()) {
    return targets;
  }
  ForEachRecord(response.GetXmlText(), "Target", [&](const xml::XmlElement& element) {
    const SharedPtr<Target> target = CreateTargetFromXml(element);
    if (target.Get() == nullptr) return true;
    if (targetName.empty()) {
      targets.push_back(target);
      return true;
    }
    if (!EqualsIgnoringCase(target->GetName(), targetName)) return true;
    targets.push_back(target);
    return false;
  });
  return targets;
}

void ConsoleFrontController::GetDevicesWithLogin(const HostID& server, const HostLoginData* login,
                                                 std::vector<SharedPtr<Device>>& devices) {
  devices.clear();
  unsigned channel = 0;
  int failure = 0;
  if (login != nullptr && !LoginOnChannel(server, *login, channel, failure)) return;
  LumivaneFacade::SocketServiceHandleHolder holder;  // logs the channel off at the end
  holder.Set(server, channel);
  CLVResponse response;
  if (LumivaneFacade::GetListDevice(server, &response, false, channel) != 0 || !response.IsOK()) {
    return;
  }
  ForEachRecord(response.GetXmlText(), "Device", [&](const xml::XmlElement& element) {
    const SharedPtr<Device> device = CreateDeviceFromXml(element, nullptr);
    if (device.Get() != nullptr) devices.push_back(device);
    return true;
  });
}

bool ConsoleFrontController::GetHostNetworkInterfaces(
    const HostID& server, const HostLoginData* login,
    std::map<std::string, NetworkInterfaceAddress>& interfaces) {
  interfaces.clear();
  unsigned channel = 0;
  int failure = 0;
  if (login != nullptr && !LoginOnChannel(server, *login, channel, failure)) return false;
  CLVResponse response;
  if (LumivaneFacade::GetNetworkInterfacesWithMask(server, &response, channel) == 0 &&
      response.IsSucceeded()) {
    ForEachRecord(response.GetXmlText(), "NetworkInterface", [&](const xml::XmlElement& element) {
      NetworkInterfaceAddress entry{element.GetChildText("address", ""),
                                    element.GetChildText("mask", ""),
                                    element.GetChildText("port", ""), -1};
      interfaces[entry.address] = entry;
      return true;
    });
  }
  if (channel != 0) LumivaneFacade::Logoff(server, &response, channel);
  return true;
}

bool ConsoleFrontController::TestHostConnection(const HostID& server, const HostLoginData& login, int& failure,
                                                std::string* reason) {
  failure = 0;
  unsigned channel = 0;
  if (!LoginOnChannel(server, login, channel, failure, reason)) return false;
  CLVResponse response;
  LumivaneFacade::Logoff(server, &response, channel);
  return true;
}

void ConsoleFrontController::GetDeviceNamesOfType(const std::string& typeName,
                                                  const IParameters& parameters,
                                                  std::vector<std::string>& names) {
  names.clear();
  if (typeName.empty()) return;
  if (ParseBool(parameters.GetParameter("RunWizardStandalone"), false)) {
    const HostID server(parameters.GetParameter("hostName"), parameters.GetParameter("port"));
    CLVResponse response;
    if (LumivaneFacade::GetListDevice(server, &response, false, 0) != 0 || !response.IsOK()) return;
    ForEachRecord(response.GetXmlText(), "Device", [&](const xml::XmlElement& element) {
      const SharedPtr<Device> device = CreateDeviceFromXml(element, nullptr);
      if (device.Get() != nullptr && device->HasDeviceType() && !device->GetTargetName().empty()) {
        names.push_back(device->GetDeviceName());
      }
      return true;
    });
    return;
  }
  const std::string address = parameters.GetParameter("CurrentHostIP");
  const std::string port = parameters.GetParameter("CurrentHostPort");
  if (address.empty() || port.empty()) return;
  const HostID server(parameters.GetParameter("CurrentHostName"), address, port);
  if (server.IsEmpty()) return;
  SharedPtr<Connection> connection;
  if (!GetConnectionsStorage().GetConnection(server, connection) || connection.Get() == nullptr) return;
  connection->GetDeviceNamesOfType(typeName, names);
}

bool ConsoleFrontController::SendCommandToHost(const std::string& serverText,
                                               const std::string& command, const std::string&,
                                               const std::string&, std::string& error) {
  error.clear();
  const HostID server(serverText);
  CLVResponse response;
  const int sent = LumivaneFacade::SendCommandOnChannel(server, &response, command, 0);
  // A command refused unsent keeps its reason; every other failure is the exchange's own.
  if (sent != 0 && sent != CLVSocketsStorage::kCommandRefused) {
    GetLocalizationManager().Translate("IDS_MSG_ERR_HOST_LOSE_CONNECTION", error);
    return false;
  }
  if (sent == 0 && response.IsOK()) return true;
  error = response.GetDescription();
  return false;
}

void ConsoleFrontController::LoadACL(const HostID& server, ACLRules& rules, unsigned channel) {
  CLVResponse response;
  if (LumivaneFacade::GetACL(server, &response, channel) == 0 && response.IsSucceeded()) {
    rules.LoadFromReply(response.GetXmlText());
  }
}

void ConsoleFrontController::QueryPerformanceCounters(const HostID& server) {
  std::string unused;
  GetPerformanceCounters(server, unused);
}
