/*
 * Turns a device's flat parameter texts into channel lists per partner, and fetches a fresh device
 * record from its server. For each partner, ReadPartnerChannels builds the parameter names, and
 * AppendChannels splits the texts found under them. ReadDeviceInfo instead runs a command and
 * parses its XML reply. Neither keeps state between calls.
 */
#include "console/model/partner_channels.h"

#include <algorithm>

#include "console/model/device.h"
#include "console/model/reply_response.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"
#include "foundation/text/text_lists.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"

namespace {

// Partner 2 with "sync_channels" reads "ha_partner_node2_sync_channels".
std::string PartnerParameter(const IDevice& device, int partner, const char* name) {
  return device.GetParameter(std::string("ha_partner_node").append(std::to_string(partner)).append("_").append(name));
}

void AppendChannels(const std::string& list, int type, std::vector<PartnerChannel>& channels) {
  std::vector<std::string> entries;
  SplitString(list, entries, ";");
  for (const std::string& entry : entries) {
    std::vector<std::string> parts;
    SplitString(entry, parts, "$");
    // The size test comes first, so parts[0] to parts[2] exist below. "a$3260$1" gives address
    // "a", port "3260", priority "1" and a part count of 3.
    if (parts.size() < 3 || EqualsIgnoringCase(parts[0], "Empty")) continue;
    channels.push_back({parts[0], parts[1], type, parts[2], parts.size()});
  }
}

}  // namespace

std::vector<PartnerNodeChannels> ReadPartnerChannels(const IDevice& device) {
  std::vector<PartnerNodeChannels> partners;
  // The parameter count caps a wildly large partner count, which would otherwise add that many
  // empty nodes. A zero or negative result skips the loop.
  const int count = std::min(StrToInt(device.GetParameter("ha_partner_nodes_count"), 0), device.GetParameterCount());
  for (int partner = 1; partner <= count; ++partner) {
    PartnerNodeChannels node;
    node.targetName = PartnerParameter(device, partner, "target_name");
    AppendChannels(PartnerParameter(device, partner, "sync_channels"), PartnerChannel::kSync, node.channels);
    AppendChannels(PartnerParameter(device, partner, "heartbeat_channels"), PartnerChannel::kHeartbeat, node.channels);
    partners.push_back(std::move(node));
  }
  return partners;
}

SharedPtr<Device> ReadDeviceInfo(const HostID& server, const std::string& deviceId, const IConnection* connection) {
  CLVResponse reply;
  // The tests run in this order: an empty identifier sends no command, and the reply is looked at
  // only after the command returned 0.
  if (deviceId.empty() || LumivaneFacade::GetDeviceInfo(server, &reply, deviceId) != 0 || !reply.IsOK()) return {};
  // Declared before the elements taken from it, so the parsed reply outlives them.
  xml::XmlDocument document;
  const xml::XmlElement response = ResponseOf(document, reply.GetXmlText());
  const xml::XmlNodeList records = response.IsValid() ? response.GetChildren("Device") : xml::XmlNodeList();
  SharedPtr<Device> kept;
  for (int i = 0; i < records.GetCount(); ++i) {
    const SharedPtr<Device> device = CreateDeviceFromXml(records.GetItem(i), connection);
    // No break here: a later match replaces an earlier one.
    if (device.Get() != nullptr && device->HasDeviceType()) kept = device;
  }
  return kept;
}
