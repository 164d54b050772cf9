// How the interfaces list learns the interfaces of every node it may show.
#include "console/controller/console_front_controller.h"
#include "console/controller/host_login_data.h"
#include "console/controller/operations/described/operation_remote_host_parameters.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/services/notifications/notification_manager.h"
#include "console/wizards/context/wizard_execution_context.h"
#include "console/wizards/controls/partners/wizard_control_interface_list.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/text/format_text.h"
#include "foundation/text/text_lists.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"

namespace {

// The interfaces partners are asked for on their control port.
constexpr char kPartnerControlPort[] = "3261";

// The reply's fields of node `index`: 0 the device's own node, 1 and more its partners.
std::string NodeField(const char* name, size_t index) {
  // Index 0 puts nothing after the name, while partners are numbered from 1: "HostName" gives
  // "CurrentNodeHostName" for 0 and "PartnerNodeHostName2" for 2.
  return index == 0 ? std::string("CurrentNode").append(name)
                    : std::string("PartnerNode").append(name).append(std::to_string(index));
}

// The leading decimal digits of a speed (0 when there are none).
int64_t LeadingSpeed(const std::string& text) {
  int64_t speed = 0;
  for (char c : text) {
    // The limit is tested before multiplying, so the next step cannot overflow; further digits of
    // an overlong number are dropped. "1000 Mb" gives 1000, and text that starts with a letter
    // gives 0.
    if (c < '0' || c > '9' || speed > (INT64_MAX - 9) / 10) break;
    speed = speed * 10 + (c - '0');
  }
  return speed;
}

}  // namespace

// Needs nodes_ from EvaluateValue, since interfaces are filed under the host names found there.
// The loaders below use the context without a null test and rely on the one made here.
void WizardControlInterfaceList::LoadFromContext() {
  interfaces_->clear();
  WizardExecutionContext* context = GetExecutionContext();
  if (context == nullptr || context->GetParametersCount() == 0) return;
  // The device's own answer comes first because the next two loaders skip hosts that already have
  // an entry, which spares requests to those servers.
  LoadDeviceNodes();
  earlierSync_ = context->GetParameterValue(syncChannelParam_);
  earlierAsync_ = context->GetParameterValue(asyncChannelParam_);
  earlierHeartbeat_ = context->GetParameterValue(heartbeatChannelParam_);
  LoadOwnServer();
  LoadPartnersOfDevice();
  LoadFurtherHosts();
  // Runs last: whether a row is isolated depends on the interfaces of all hosts, and its locks on
  // the earlier choices read above.
  FillRows();
}

void WizardControlInterfaceList::ShowFailure(const std::string& hostText) const {
  GetNotificationManager().ShowError("", FormatText("Failed request interfaces from %s", hostText.c_str()), nullptr);
}

void WizardControlInterfaceList::LoadDeviceNodes() {
  const WizardExecutionContext* context = GetExecutionContext();
  const SharedPtr<Device>& device = context->GetDevice();
  if (device.Get() == nullptr) return;
  CLVResponse reply;
  // Both the call and the reply must succeed. A failure here is silent, as the later steps may
  // still get the interfaces from the servers themselves.
  if (LumivaneFacade::GetOwnAndPartnersInterfaces(context->GetHostID(), &reply, device->GetDeviceId(), 0) != 0 ||
      !reply.IsSucceeded()) {
    return;
  }
  for (size_t node = 0;; ++node) {
    // The reply gives no count, so the first index without a target name ends the loop. A missing
    // host name skips just that node.
    if (!reply.GetElement(NodeField("TargetName", node)).IsValid()) break;
    if (!reply.GetElement(NodeField("HostName", node)).IsValid()) continue;
    const char* lists[] = {"NetInterfaces", "NetMasks", "NetSpeeds", "NetPorts"};
    std::vector<std::string> values[4];
    bool complete = true;
    for (int k = 0; k < 4; ++k) {
      if (!reply.GetElement(NodeField(lists[k], node)).IsValid()) complete = false;
      SplitString(reply.GetParam(NodeField(lists[k], node)), values[k], ";");
    }
    // The four lists are parallel and read by one index, so a node whose lists are absent or
    // differ in length is dropped whole; three addresses with two masks would otherwise read past
    // the end.
    if (!complete || values[1].size() != values[0].size() || values[2].size() != values[0].size() ||
        values[3].size() != values[0].size()) {
      continue;
    }
    Interfaces found;
    for (size_t k = 0; k < values[0].size(); ++k) {
      if (values[0][k].empty()) continue;
      // Keyed by address, so a repeated address keeps its last entry. The port (list 3) goes
      // before the speed (list 2) in the structure.
      found[values[0][k]] =
          NetworkInterfaceAddress{values[0][k], values[1][k], values[3][k], LeadingSpeed(values[2][k])};
    }
    // The entry is filed under the node list's own host name, not the reported one, because
    // FillRows looks it up by that name.
    const InterfacesListNode& known =
        nodes_.FindReported(reply.GetParam(NodeField("TargetName", node)), reply.GetParam(NodeField("HostName", node)));
    (*interfaces_)[known.host] = found;
  }
}

void WizardControlInterfaceList::LoadOwnServer() {
  const WizardExecutionContext* context = GetExecutionContext();
  const HostID server = context->GetHostID();
  if (GetConnectionsStorage().FindConnection(server).Get() == nullptr) return;
  // Node 0 is the node being added, so the wizard's server is taken as node 1, the first existing
  // one.
  const std::string host = nodes_.At(1).host;
  if (interfaces_->count(host) != 0) return;
  Interfaces found;
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr || !controller->GetHostNetworkInterfaces(server, nullptr, found)) {
    // After a failure the empty list is stored all the same, so LoadPartnersOfDevice finds an
    // entry and does not ask this host again.
    ShowFailure(server.GetValueText());
  }
  (*interfaces_)[host] = found;
}

void WizardControlInterfaceList::LoadPartnersOfDevice() {
  const WizardExecutionContext* context = GetExecutionContext();
  const SharedPtr<Device>& device = context->GetDevice();
  if (!throughXmlDeviceInfo_ || device.Get() == nullptr) return;
  const HostID server = context->GetHostID();
  CLVResponse info;
  if (LumivaneFacade::GetDeviceInfoInXML(server, &info, device->GetDeviceId(), 0) != 0 || !info.IsSucceeded()) return;
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(info.GetParam("xml"))) return;
  std::vector<std::pair<std::string, std::string>> partners;
  const xml::XmlElement root = document.GetRoot();
  // With any other root element the node list stays invalid, which leads to an empty partner list
  // and no requests.
  const xml::XmlElement nodes =
      root.GetName() == "response" ? root.GetChild("device_info").GetChild("partner_nodes") : xml::XmlElement();
  const xml::XmlNodeList list = nodes.IsValid() ? nodes.GetChildren("node") : xml::XmlNodeList();
  for (int i = 0; i < list.GetCount(); ++i) {
    const xml::XmlElement target = list.GetItem(i).GetChild("target_name");
    const xml::XmlElement host = list.GetItem(i).GetChild("host_name");
    if (target.IsValid() && host.IsValid()) partners.emplace_back(target.GetText(), host.GetText());
  }
  ConsoleFrontController* controller = GetFrontController();
  for (const auto& [target, hostName] : partners) {
    const std::string host = nodes_.FindReported(target, hostName).host;
    if (interfaces_->count(host) != 0) continue;
    CLVResponse auth;
    // The device's server issues the login for its partner. When it refuses, the partner is passed
    // over with no message and no entry.
    if (LumivaneFacade::GetOneTimeAuthToPartner(server, &auth, device->GetDeviceId(), target) != 0 ||
        !auth.IsSucceeded() || !auth.IsOK()) {
      continue;
    }
    HostLoginData login;
    login.name = auth.GetParam("login");
    login.secret = auth.GetParam("password");
    const HostID partner(host, kPartnerControlPort);
    Interfaces found;
    if (controller == nullptr || !controller->GetHostNetworkInterfaces(partner, &login, found)) {
      ShowFailure(partner.GetValueText());
    }
    (*interfaces_)[host] = found;
  }
}

void WizardControlInterfaceList::LoadFurtherHosts() {
  WizardExecutionContext* context = GetExecutionContext();
  ConsoleFrontController* controller = GetFrontController();
  for (const auto& [position, host] : *hosts_) {
    const auto value = [&](const std::string& name) { return context->GetParameterValue(name); };
    const HostLoginData login = host->GetLoginData(*context);
    // The description holds parameter names here, so the host name and port are read from the
    // context at each refresh.
    const HostID server(value(host->hostName), value(host->port));
    if (server.GetIPAddressText() == "0.0.0.0" && server.GetHostName().empty()) continue;
    // The host name is preferred to the address. FillRows shows the entry only if this key equals
    // the host of a node exactly, case included.
    const std::string key = server.GetHostName().empty() ? server.GetIPAddressText() : server.GetHostName();
    Interfaces found;
    // A host that does not answer gets an empty list and no message, unlike in the two steps
    // before.
    if (controller != nullptr) controller->GetHostNetworkInterfaces(server, &login, found);
    (*interfaces_)[key] = found;
  }
}
