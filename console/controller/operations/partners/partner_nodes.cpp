#include "console/controller/operations/partners/partner_nodes.h"

#include "foundation/values/text_compare.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

std::optional<std::vector<PartnerNode>> ReadPartnerNodes(const std::string& replyXml) {
  xml::XmlDocument document;
  document.Create();
  if (!document.LoadXml(replyXml)) return std::nullopt;
  xml::XmlElement nodes = document.GetChild("response");
  for (const char* name : {"device_info", "partner_nodes"}) {
    if (!nodes.IsValid()) return std::nullopt;
    nodes = nodes.GetChild(name);
  }
  if (!nodes.IsValid()) return std::nullopt;
  std::vector<PartnerNode> partners;
  const xml::XmlNodeList list = nodes.GetChildren("node");
  for (int i = 0; i < list.GetCount(); ++i) {
    const xml::XmlElement node = list.GetItem(i);
    if (!node.IsValid()) continue;
    partners.push_back({node.GetChildText("host_name", ""), node.GetChildText("target_name", ""),
                        EqualsIgnoringCase(node.GetChildText("is_exist_sync_valid_connection", ""), "yes")});
  }
  return partners;
}

HostID PartnerServer(const std::string& hostName) { return HostID(hostName, "3261"); }
