// Device-information documents ("GetDeviceInfoInXML" replies) for the tests of their readers:
// every element the reader takes, given or with a plain default, and an element left out
// where a test asks. Header only.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/controller/operations/partners/device_info_document.h"

namespace device_info_xml {

using Texts = std::map<std::string, std::string>;

// One partner node: its element texts over the defaults (elements the reader does not require
// come after the required ones), the elements to leave out, and its channels.
struct Node {
  Texts texts;
  std::set<std::string> without;
  std::vector<DeviceInfoChannel> sync;
  std::vector<DeviceInfoChannel> heartbeat;
};

inline std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

inline std::string Element(const std::string& name, const std::string& text) {
  return "<" + name + ">" + Escaped(text) + "</" + name + ">";
}

inline std::string Elements(const std::vector<std::string>& names, const Texts& texts,
                            const std::set<std::string>& without, const Texts& defaults) {
  std::string xml;
  for (const std::string& name : names) {
    if (without.count(name) != 0) continue;
    const auto given = texts.find(name);
    const auto fallback = defaults.find(name);
    xml += Element(name, given != texts.end() ? given->second : fallback != defaults.end() ? fallback->second : "0");
  }
  for (const auto& [name, text] : texts) {
    bool known = false;
    for (const std::string& each : names) known = known || each == name;
    if (!known && without.count(name) == 0) xml += Element(name, text);
  }
  return xml;
}

inline std::string Channels(const char* list, const std::vector<DeviceInfoChannel>& channels) {
  std::string xml = std::string("<") + list + ">";
  for (const DeviceInfoChannel& channel : channels) {
    xml += "<channel ip=\"" + Escaped(channel.ip) + "\" port=\"" + Escaped(channel.port) + "\" valid=\"" +
           Escaped(channel.valid) + "\"/>";
  }
  return xml + "</" + list + ">";
}

// The reply of a mirrored device: the local node's texts over the defaults (without the
// elements of `localWithout`), then its partners; `partnerNodes` false leaves "partner_nodes"
// out.
inline std::string Document(const Texts& local, const std::vector<Node>& partners,
                            const std::set<std::string>& localWithout = {}, bool partnerNodes = true) {
  static const Texts localDefaults = {{"host_name", "node1"}, {"sync_status", "1"}, {"cache_mode", "none"}};
  static const Texts partnerDefaults = {{"host_name", "node2"}, {"target_name", "iqn.partner"},
                                        {"sync_status", "1"}, {"is_exist_sync_valid_connection", "yes"},
                                        {"is_exist_heartbeat_valid_connection", "yes"}, {"auth_chap_type", "None"},
                                        {"auth_chap_login", ""}, {"auth_chap_password", ""},
                                        {"auth_mutual_chap_name", ""}, {"auth_mutual_chap_secret", ""}};
  std::string xml = "<response code=\"200\" ext_code=\"0\"><device_info>";
  xml += Elements(LocalNodeRequiredElements(), local, localWithout, localDefaults);
  if (partnerNodes) {
    xml += "<partner_nodes>";
    for (const Node& node : partners) {
      xml += "<node>" + Elements(PartnerNodeRequiredElements(), node.texts, node.without, partnerDefaults);
      xml += Channels("sync_channels", node.sync) + Channels("heartbeat_channels", node.heartbeat) + "</node>";
    }
    xml += "</partner_nodes>";
  }
  return xml + "</device_info></response>";
}

}  // namespace device_info_xml
