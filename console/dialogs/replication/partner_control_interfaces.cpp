#include "console/dialogs/replication/partner_control_interfaces.h"

#include <map>
#include <set>

#include "console/dialogs/replication/ha_nodes_description.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/text_compare.h"
#include "console/model/reply_response.h"
#include "foundation/xml/document.h"
#include "foundation/xml/element.h"
#include "foundation/xml/node_list.h"

namespace {

using ReplyTexts = std::map<std::string, std::string>;

// The first text of each element of the reply, by name: one walk of a reply that may name
// thousands of partners.
ReplyTexts TextsOf(const xml::XmlElement& response) {
  ReplyTexts texts;
  if (!response.IsValid()) return texts;
  const xml::XmlNodeList children = response.GetChildNodes();
  for (int i = 0; i < children.GetCount(); ++i) {
    const xml::XmlElement child = children.GetItem(i);
    if (child.IsValid()) texts.emplace(child.GetName(), child.GetText());
  }
  return texts;
}

std::optional<std::string> Element(const ReplyTexts& texts, const std::string& name) {
  const auto found = texts.find(name);
  return found == texts.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// The partner `entry` stands for: by its host name when it names one (the partner at its
// position when that one has the name, since partners on one machine share it; else the first
// other one of that name not matched yet), else by its position.
std::string PartnerOf(const PartnerControlInterface& entry, size_t position, const HANodesDescription& model,
                      const std::set<std::string>& matched) {
  const std::string at = std::to_string(position + 2);
  if (!entry.hostName || EqualsIgnoringCase(model.GetHostName(at), *entry.hostName)) {
    return position + 2 <= model.GetNodeCount() ? at : std::string();
  }
  for (size_t id = 2; id <= model.GetNodeCount(); ++id) {
    const std::string candidate = std::to_string(id);
    if (matched.count(candidate) == 0 && EqualsIgnoringCase(model.GetHostName(candidate), *entry.hostName)) {
      return candidate;
    }
  }
  return {};
}

}  // namespace

std::optional<PartnerControlInterfaces> FetchPartnerControlInterfaces(const HostID& server,
                                                                      const std::string& deviceId,
                                                                      size_t partners) {
  CLVResponse reply;
  reply.SetResultKey("GetOwnAndPartnersControlInterfaces");
  if (LumivaneFacade::GetOwnAndPartnersControlInterfaces(server, &reply, deviceId, 0) != 0 || !reply.IsOK() ||
      !reply.IsSucceeded()) {
    return std::nullopt;
  }
  // Read once: a reply about many partners is not parsed again for each of them.
  xml::XmlDocument document;
  const ReplyTexts texts = TextsOf(ResponseOf(document, reply.GetXmlText()));
  PartnerControlInterfaces reported;
  for (size_t i = 1; i <= partners; ++i) {
    const std::string number = std::to_string(i);
    reported.push_back({Element(texts, "PartnerNodeHostName" + number), Element(texts, "PartnerNodePort" + number),
                        Element(texts, "PartnerNodeNetInterfaces" + number)});
  }
  return reported;
}

void StorePartnerControlInterfaces(const PartnerControlInterfaces& reported, HANodesDescription& model) {
  std::set<std::string> matched;
  for (size_t position = 0; position < reported.size(); ++position) {
    const PartnerControlInterface& entry = reported[position];
    const std::string id = PartnerOf(entry, position, model, matched);
    if (id.empty() || !matched.insert(id).second || !entry.port) continue;
    model.SetNodeProperty(id, "control_port", *entry.port);
    if (entry.interfaces) model.SetNodeProperty(id, "control_interfaces", *entry.interfaces);
  }
}
