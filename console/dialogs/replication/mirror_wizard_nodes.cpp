// The queries of a node model, the control services of a node and the login on one of them:
// what the replication manager asks of its own model and the mirror wizard of its copy.
#include "console/dialogs/replication/mirror_wizard_nodes.h"

#include <algorithm>

#include "control_client/facade/facade.h"
#include "control_client/facade/socket_service_handle_holder.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_lists.h"
#include "foundation/values/text_compare.h"

namespace {

// Kept as text because ports are compared and handed to HostID as strings.
constexpr char kStandardControlPort[] = "3261";

// A port a server reports is used only when it is one: 1 to 65535 in decimal digits.
bool IsPortNumber(const std::string& text) {
  // Limiting the length before the conversion keeps std::stoi from throwing on a number too large
  // for an int. Signs and spaces fail the digit test, while "70000" gets past this line and is
  // refused by the range below.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const int port = std::stoi(text);
  return port >= 1 && port <= 65535;
}

}  // namespace

// RunMirrorWizard passes the result to SetPriorities as the new node's priority. Priorities 1 and
// 2 give "3"; a local node without a readable priority and no partners give "1".
std::string NextNodePriority(const HANodesDescription& nodes, const PartnerTargets& partners, const std::string& local) {
  // Read wide, so that a partner at the top of the signed range still has one after it.
  int64_t highest = StrToInt(nodes.GetNodePriority(local), 0);
  for (const auto& [id, target] : partners) highest = std::max<int64_t>(highest, StrToInt(nodes.GetNodePriority(id), 0));
  return std::to_string(highest + 1);
}

// LogInToNode splits this text at ";" again, and NodeControlServers then drops the empty parts and
// repeated servers, so neither is filtered here.
std::string NodeAddresses(const HANodesDescription& nodes, const std::string& nodeId) {
  std::string addresses = nodes.GetHostName(nodeId) + ";" + nodes.GetControlInterfaces(nodeId);
  for (const char* kind : {"heartbeat_channels", "sync_channels"}) {
    const SharedPtr<std::vector<channel_info>> channels = nodes.GetNodeChannels(nodeId, kind);
    // A node without a channel list of this kind still contributes its other addresses.
    if (channels.Get() == nullptr) continue;
    for (const channel_info& channel : *channels) addresses += ";" + channel.ip;
  }
  return addresses;
}

// One working kind of link is enough: "no" for synchronisation with "yes" for heartbeat passes.
bool PartnerLinksValid(const HANodesDescription& nodes, const PartnerTargets& partners, const std::string& local) {
  for (const auto& [id, target] : partners) {
    if (id.empty() || EqualsIgnoringCase(id, local)) continue;
    const std::string sync = nodes.GetIsExistSyncValidConnection(id);
    const std::string heartbeat = nodes.GetIsExistHeartbeatValidConnection(id);
    // A flag that is not given fails the partner even when the other link is fine, so this test
    // comes before the comparison with "no".
    if (sync.empty() || heartbeat.empty()) return false;
    if (EqualsIgnoringCase(sync, "no") && EqualsIgnoringCase(heartbeat, "no")) return false;
  }
  return true;
}

// All four lists grow together, so the same position in each belongs to the same node. The caller
// passes an empty separator for the first node and ";" for the later ones.
void AppendNodeValues(const HANodesDescription& nodes, const std::string& nodeId, const std::string& host,
                      const std::string& separator, std::string& hosts, std::string& priorities, std::string& types,
                      std::string& ids) {
  hosts += separator + host;
  priorities += separator + nodes.GetNodePriority(nodeId);
  types += separator + nodes.GetNodeType(nodeId);
  ids += separator + nodeId;
}

// The answer for a partner depends on when it is asked: before the partner has been reached there
// is no entry in reachedAt and the reported host name is returned, afterwards the address that
// answered.
std::string NodeKnownAs(const MirrorWizardNodes& model, const std::string& nodeId) {
  if (EqualsIgnoringCase(nodeId, model.localNodeId)) {
    // A server the console reaches by name alone has no address.
    const std::string address = model.server.GetIPAddressText();
    return address == "0.0.0.0" ? model.server.GetHostName() : address;
  }
  const auto reached = model.reachedAt.find(nodeId);
  return reached != model.reachedAt.end() ? reached->second.address : model.nodes.GetHostName(nodeId);
}

std::string NodeOfTarget(const MirrorWizardNodes& model, const std::string& target) {
  // Without this test an empty name would match a device or partner whose target is empty as well.
  if (target.empty()) return {};
  if (EqualsIgnoringCase(target, model.deviceTarget)) return model.localNodeId;
  for (const auto& [id, partnerTarget] : model.partnerTargets) {
    if (EqualsIgnoringCase(partnerTarget, target)) return id;
  }
  return {};
}

// Both ports of an address come before the next address. Addresses "a", "" and "b" with reported
// port 4000 give a:4000, a:3261, b:4000 and b:3261.
std::vector<NodeControlServer> NodeControlServers(const std::vector<std::string>& addresses,
                                                  const std::string& reportedPort) {
  std::vector<std::string> ports;
  // An invalid reported port is ignored, leaving only the standard one for each address.
  if (IsPortNumber(reportedPort) && reportedPort != kStandardControlPort) ports.push_back(reportedPort);
  ports.push_back(kStandardControlPort);
  std::vector<NodeControlServer> servers;
  for (const std::string& address : addresses) {
    for (const std::string& port : ports) {
      const HostID server(address, port);
      // The same address can come from the host name, the control interfaces and the channels, so
      // servers already listed are recognised by their key and not tried again.
      if (address.empty() || std::any_of(servers.begin(), servers.end(), [&](const NodeControlServer& tried) {
            return tried.server.GetKey() == server.GetKey();
          })) {
        continue;
      }
      servers.push_back({address, port, server});
    }
  }
  return servers;
}

// A server that does not open, or that refuses the login, only moves the search to the next
// candidate. The holder and the server are written on success alone, so after false they are as
// the caller passed them.
bool LogInToNode(const MirrorWizardNodes& model, const std::string& nodeId, const std::string& login,
                 const std::string& password, LumivaneFacade::SocketServiceHandleHolder& holder, HostID& server) {
  std::vector<std::string> addresses;
  SplitString(NodeAddresses(model.nodes, nodeId), addresses, ";");
  for (const NodeControlServer& each : NodeControlServers(addresses, model.nodes.GetControlPort(nodeId))) {
    const HostID& candidate = each.server;
    CLVResponse greeting;
    unsigned channel = 0;
    if (LumivaneFacade::OpenChannel(candidate, &greeting, &channel) != 0) continue;
    // Each attempt's channel goes when the attempt ends; the one that takes the login stays.
    LumivaneFacade::SocketServiceHandleHolder attempt;
    attempt.Set(candidate, channel);
    CLVResponse logged;
    // Both checks are needed: the exchange itself can succeed while the server's answer refuses
    // the login.
    if (LumivaneFacade::Login(candidate, &logged, login, password, channel) != 0 || !logged.IsOK()) continue;
    // The attempt must let go of the channel before the holder takes it; otherwise its destruction
    // on return would close the channel the caller has just been given.
    attempt.Set(HostID(), 0);
    holder.Set(candidate, channel);
    server = candidate;
    return true;
  }
  return false;
}
