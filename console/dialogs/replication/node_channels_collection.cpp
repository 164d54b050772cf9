// The channels between every two nodes of a mirrored device, for the mirror wizard: the local
// server's view from the node model, then each partner's own view from its server.
#include <algorithm>
#include <cctype>

#include "console/controller/operations/partners/device_info_document.h"
#include "console/dialogs/replication/mirror_wizard_nodes.h"
#include "console/model/device.h"
#include "console/model/reply_response.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/facade/socket_service_handle_holder.h"
#include "control_client/response.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

// The node type that sends a pair's synchronization channels to the asynchronous list.
constexpr char kAsynchronousNode[] = "2";

void Append(std::string& list, const DeviceInfoChannel& channel, const std::string& host) {
  list.append(";").append(channel.ip).append("#").append(host).append("$").append(channel.port);
}

void AppendChannels(const std::vector<DeviceInfoChannel>* channels, const std::string& host, std::string& list) {
  // A node without channels of a kind may come as a null pointer, which adds nothing.
  if (channels == nullptr) return;
  for (const DeviceInfoChannel& channel : *channels) Append(list, channel, host);
}

void LowerCase(std::string& text) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char may hold for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
}

// The partner server's copy of the mirrored device: the first device of its list whose type is
// known and whose target is `target` (case ignored); its id, empty when there is none.
std::string PartnersCopy(const HostID& server, unsigned channel, const std::string& target) {
  CLVResponse listed;
  if (LumivaneFacade::GetListDevice(server, &listed, false, channel) != 0 || !listed.IsOK()) return {};
  xml::XmlDocument document;
  const xml::XmlElement response = ResponseOf(document, listed.GetXmlText());
  if (!response.IsValid()) return {};
  const xml::XmlNodeList devices = response.GetChildren("Device");
  for (int i = 0; devices.IsValid() && i < devices.GetCount(); ++i) {
    const SharedPtr<Device> device = CreateDeviceFromXml(devices.GetItem(i), nullptr);
    if (device.Get() == nullptr || !device->HasDeviceType()) continue;
    if (EqualsIgnoringCase(device->GetTargetName(), target)) return device->GetDeviceId();
  }
  return {};
}

// The partner's own view of the nodes, appended to the lists.
void AppendPartnersView(const MirrorWizardNodes& model, const std::string& partnerId, bool partnerAsynchronous,
                        std::string& synchronous, std::string& asynchronous, std::string& heartbeat) {
  // at() throws for an unknown id, so partnerId has to be a key of partnerTargets, as it is in
  // CollectNodeChannels.
  const std::string target = model.partnerTargets.at(partnerId);
  CLVResponse credentials;
  credentials.SetResultKey("GetOneTimeAuthToPartner");
  // A reply that is OK may still carry "Failed:" in its description, so the text is tested as
  // well.
  if (LumivaneFacade::GetOneTimeAuthToPartner(model.server, &credentials, model.deviceId, target) != 0 ||
      !credentials.IsOK() || credentials.GetDescription().find("Failed:") != std::string::npos) {
    return;
  }
  // The holder has to outlive the requests below, which all use its channel.
  LumivaneFacade::SocketServiceHandleHolder holder;
  HostID server;
  if (!LogInToNode(model, partnerId, credentials.GetParam("login"), credentials.GetParam("password"), holder, server)) {
    return;
  }
  const unsigned channel = holder.GetChannel();
  const std::string copy = PartnersCopy(server, channel, target);
  if (copy.empty()) return;
  CLVResponse information;
  information.SetResultKey("xml");
  // The description is asked for by the id the device has on the partner's server, not by
  // model.deviceId, which belongs to the local one.
  if (LumivaneFacade::GetDeviceInfoInXML(server, &information, copy, channel) != 0) return;
  const DeviceInfoDocument document = ReadDeviceInfoDocument(information.GetXmlText());
  // The partner's view of the others: the local node and the other partners as it knows them.
  for (const DeviceInfoNode& node : document.partners) {
    const std::string id = NodeOfTarget(model, node.Property("target_name"));
    // A node the model does not know keeps the host name the partner reports; a known one gets the
    // same name as in the local view, so both views agree.
    const std::string host = id.empty() ? node.Property("host_name") : NodeKnownAs(model, id);
    // One asynchronous end is enough to make the pair asynchronous. Heartbeat channels are not
    // divided this way.
    const bool asynchronousPair = partnerAsynchronous || node.Property("node_type") == kAsynchronousNode;
    AppendChannels(&node.syncChannels, host, asynchronousPair ? asynchronous : synchronous);
    AppendChannels(&node.heartbeatChannels, host, heartbeat);
  }
}

}  // namespace

// Appends to the three lists without removing repeats: with two partners, each one's view may add
// channels of the local node. The partners should have been reached beforehand, because that
// decides the names NodeKnownAs gives.
void CollectNodeChannels(const MirrorWizardNodes& model, std::string& synchronous, std::string& asynchronous,
                         std::string& heartbeat) {
  if (model.deviceId.empty() || model.deviceTarget.empty()) return;
  const bool localAsynchronous = model.nodes.GetNodeType(model.localNodeId) == kAsynchronousNode;
  for (const auto& [id, target] : model.partnerTargets) {
    if (id.empty()) continue;
    const bool partnerAsynchronous = model.nodes.GetNodeType(id) == kAsynchronousNode;
    const std::string host = NodeKnownAs(model, id);
    const SharedPtr<std::vector<channel_info>> heartbeats = model.nodes.GetNodeChannels(id, "heartbeat_channels");
    const SharedPtr<std::vector<channel_info>> syncs = model.nodes.GetNodeChannels(id, "sync_channels");
    AppendChannels(heartbeats.Get(), host, heartbeat);
    AppendChannels(syncs.Get(), host, localAsynchronous || partnerAsynchronous ? asynchronous : synchronous);
    // Without a target the partner's server cannot be asked for its copy, so only the local view
    // of this partner is listed.
    if (target.empty()) continue;
    AppendPartnersView(model, id, partnerAsynchronous, synchronous, asynchronous, heartbeat);
  }
  // The whole lists are lowered at the end, including any text the caller passed in, so entries
  // from both views are written alike.
  LowerCase(synchronous);
  LowerCase(asynchronous);
  LowerCase(heartbeat);
}
