// What the windows' tests over live mirrors read of the nodes past the console's windows: a
// node's control password, the partners a node's device lists and the access rules a node
// holds. Header only; the caller's thread, with the facade logged in to the node.
#pragma once

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "console/controller/operations/partners/partner_nodes.h"
#include "console/model/reply_response.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/xml/node_list.h"
#include "tests/support/storage_nodes.h"

namespace live_node_reads {

// The password the node's control accounts take, as the node wrote it into its folder.
inline std::string ControlPassword(const test_support::StorageNode& node) {
  std::ifstream file(node.data_folder + "/control_password");
  std::string password;
  std::getline(file, password);
  return password;
}

// The partners' targets the device `device` of `node` lists now, or one marker text.
inline std::vector<std::string> PartnerTargetsAt(const HostID& node, const std::string& device) {
  CLVResponse reply;
  reply.SetResultKey("xml");
  if (LumivaneFacade::GetDeviceInfoInXML(node, &reply, device, 0) != 0) return {"<lost>"};
  const std::optional<std::vector<PartnerNode>> partners = ReadPartnerNodes(reply.GetXmlText());
  if (!partners) return {"<no device information>"};
  std::vector<std::string> targets;
  for (const PartnerNode& partner : *partners) targets.push_back(partner.targetName);
  return targets;
}

// The rules `node` lists ("getACL"): "name | destination | sources" each.
inline std::vector<std::string> AccessRulesAt(const HostID& node) {
  CLVResponse reply;
  if (LumivaneFacade::GetACL(node, &reply, 0) != 0) return {"<lost>"};
  xml::XmlDocument document;
  const xml::XmlNodeList records = ResponseOf(document, reply.GetXmlText()).GetChildren("ACLRule");
  std::vector<std::string> rules;
  for (int i = 0; i < records.GetCount(); ++i) {
    const xml::XmlElement record = records.GetItem(i);
    rules.push_back(record.GetChildText("name", "") + " | " + record.GetChildText("destination", "") + " | " +
                    record.GetChildText("source", ""));
  }
  return rules;
}

}  // namespace live_node_reads
