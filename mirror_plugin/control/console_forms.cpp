#include "mirror_plugin/control/console_forms.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "foundation/text/text_lists.h"
#include "mirror_plugin/control/device_request_scan.h"
#include "platform/storage_service/plugin_api/pair_codec.h"

namespace duplane {
namespace {

constexpr char kDefaultPort[] = "3260";
// The header form's node channels already written as the plug-in's "address:kind:port:priority"
// lists, as the automation library sends them.
constexpr char kReadyChannels[] = "PartnerInterface";

std::string ValueOf(const ssc::NameValuePair* pairs, uint32_t count, std::string_view name) {
  const char* value = ssc::FindValue(pairs, count, name);
  return value != nullptr ? value : "";
}

bool Has(const ssc::NameValuePair* pairs, uint32_t count, std::string_view name) {
  return ssc::FindValue(pairs, count, name) != nullptr;
}

struct Channel {
  std::string address, port;
};

// "address[:port]"; the port `defaultPort` when it names none.
Channel ChannelOf(const std::string& item, const std::string& defaultPort) {
  const size_t colon = item.find(':');
  if (colon == std::string::npos) return {item, defaultPort};
  return {item.substr(0, colon), item.substr(colon + 1)};
}

// The plug-in's channel list of one node: "address:kind:port:priority" items, the sync channels
// first, each kind's priorities counting from 1.
std::string PartnerChannels(const std::string& sync, const std::string& heartbeat, const std::string& defaultPort) {
  std::string channels;
  for (const auto& [list, kind] : {std::pair{&sync, "sync"}, std::pair{&heartbeat, "heartbeat"}}) {
    int priority = 0;
    for (const std::string& item : NonEmptyItems(*list, ',')) {
      const Channel channel = ChannelOf(item, defaultPort);
      if (!channels.empty()) channels += ",";
      channels += channel.address + ":" + kind + ":" + channel.port + ":" + std::to_string(++priority);
    }
  }
  return channels;
}

std::vector<OwnedPairs> InterfaceChanges(const ssc::NameValuePair* pairs, uint32_t count) {
  std::vector<OwnedPairs> requests;
  const std::string action = ValueOf(pairs, count, "ChangePartnerInterface");
  const std::string partner = ValueOf(pairs, count, "partnerTargetName");
  for (const auto& [name, kind] : {std::pair{"syncInterface", "sync"}, std::pair{"heartbeatInterface", "heartbeat"}}) {
    int priority = 0;
    for (const std::string& item : NonEmptyItems(ValueOf(pairs, count, name), ',')) {
      const Channel channel = ChannelOf(item, kDefaultPort);
      OwnedPairs request = {{"AddRemovePartnerInterface", ""},
                            {"Action", action},
                            {"PartnerTargetName", partner},
                            {"ChannelType", kind},
                            {"IP", channel.address},
                            {"Port", channel.port},
                            {"Priority", std::to_string(++priority)}};
      // A list with a channel the plug-in refuses as written changes nothing: that channel's
      // request alone runs and its refusal answers the form, so the channels before it are not
      // changed behind a failure.
      if (channel.address.empty() || DeviceRequestScan::TcpPort(channel.port.c_str()) == 0) return {request};
      requests.push_back(std::move(request));
    }
  }
  return requests;
}

// A "#pN=value;..." list by node number text ("#pN"), in the list's order of first mention.
using NodeValues = std::vector<std::pair<std::string, std::string>>;
NodeValues PerNode(const std::string& list) {
  NodeValues nodes;
  for (const std::string& item : NonEmptyItems(list, ';')) {
    const size_t equals = item.find('=');
    if (equals == std::string::npos) continue;
    nodes.emplace_back(item.substr(0, equals), item.substr(equals + 1));
  }
  return nodes;
}
std::string ValueForNode(const NodeValues& nodes, const std::string& node) {
  for (const auto& [number, value] : nodes) {
    if (number == node) return value;
  }
  return "";
}

// One node's channels to the new partner: the plug-in's list of the console's "address[:port]"
// items, or of the plug-in's own "address:kind:port:priority" items as the wizards write them.
std::string ChannelsToPartner(const std::string& sync, const std::string& heartbeat, const std::string& port) {
  const auto ready = [](const std::string& list) {
    const std::vector<std::string> items = NonEmptyItems(list, ',');
    return !items.empty() && std::count(items.front().begin(), items.front().end(), ':') == 3;
  };
  if (heartbeat.empty() && ready(sync)) return sync;
  return PartnerChannels(sync, heartbeat, port);
}

bool Chained(const std::string& list) { return list.rfind("#p", 0) == 0 && list.find('=') != std::string::npos; }

// Why the new partner's channel lists cannot be read as one description per node; empty when
// they can. A plain list beside a chain, or a chain item that is no "#pN=" entry, would leave
// those channels out of every description (a node then kept no link to the new partner).
std::string ChannelListsRefusal(const std::string& sync, const std::string& heartbeat) {
  if (!Chained(sync) && !Chained(heartbeat)) return {};
  for (const auto& [list, name] : {std::pair{&sync, "syncInterface"}, std::pair{&heartbeat, "heartbeatInterface"}}) {
    if (list->empty()) continue;
    if (!Chained(*list)) {
      return std::string("Failed: the partner's ") + name +
             " is a plain list beside a '#pN=' chain; write both lists as chains or both as plain lists.";
    }
    for (const std::string& item : NonEmptyItems(*list, ';')) {
      const size_t equals = item.find('=');
      const bool numbered = item.rfind("#p", 0) == 0 && equals != std::string::npos && equals > 2 &&
                            item.find_first_not_of("0123456789", 2) == equals;
      if (!numbered) {
        return std::string("Failed: the partner's ") + name + " holds an item that is no '#pN=' entry of its chain.";
      }
    }
  }
  return {};
}

// The new partner as AddPartner takes it: one description for the asked node and one for each
// of its partners, each with that node's channels to the new one. Channel lists written as
// "#pN=" chains give one description per node they name, in the order of first mention (the
// asked node's first); plain lists describe the asked node alone, for a device with no partner.
OwnedPairs NewPartner(const ssc::NameValuePair* pairs, uint32_t count) {
  std::string port = ValueOf(pairs, count, "partnerPort");
  if (port.empty()) port = kDefaultPort;
  const std::string sync = ValueOf(pairs, count, "syncInterface");
  const std::string heartbeat = ValueOf(pairs, count, "heartbeatInterface");
  NodeValues syncs, heartbeats;
  std::vector<std::string> nodes;
  if (Chained(sync) || Chained(heartbeat)) {
    syncs = PerNode(sync);
    heartbeats = PerNode(heartbeat);
    for (const NodeValues* list : {&syncs, &heartbeats}) {
      for (const auto& [node, value] : *list) {
        if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
      }
    }
  } else {
    syncs = {{"#p1", sync}};
    heartbeats = {{"#p1", heartbeat}};
    nodes = {"#p1"};
  }
  std::string targets, priorities, channels, types;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const std::string key = (i == 0 ? "#p" : ";#p") + std::to_string(i + 1) + "=";
    const std::string& node = nodes[i];
    targets += key + ValueOf(pairs, count, "AddPartner");
    priorities += key + ValueOf(pairs, count, "priority");
    channels += key + ChannelsToPartner(ValueForNode(syncs, node), ValueForNode(heartbeats, node), port);
    types += key + "None";
  }
  return {{"AddPartner", ""},       {"PartnerTargetName", targets}, {"Priority", priorities},
          {"PartnerIP", channels},  {"AuthChapType", types},        {"AuthChapLogin", ""},
          {"AuthChapPassword", ""}, {"AuthMChapName", ""},          {"AuthMChapSecret", ""}};
}

OwnedPairs HeaderOfNodes(const ssc::NameValuePair* pairs, uint32_t count) {
  OwnedPairs request;
  const NodeValues targets = PerNode(ValueOf(pairs, count, "TargetName"));
  const NodeValues sync = PerNode(ValueOf(pairs, count, "SyncInterface"));
  const NodeValues heartbeat = PerNode(ValueOf(pairs, count, "HBInterface"));
  for (uint32_t i = 0; pairs != nullptr && (count == 0 || i < count) && pairs[i].name != nullptr; ++i) {
    const std::string name = pairs[i].name;
    const std::string value = pairs[i].value != nullptr ? pairs[i].value : "";
    if (ssc::EqualsNoCase(name, "TargetName") || ssc::EqualsNoCase(name, "SyncInterface") ||
        ssc::EqualsNoCase(name, "HBInterface") || ssc::EqualsNoCase(name, kReadyChannels)) {
      continue;
    }
    if (ssc::EqualsNoCase(name, "Type") && ssc::EqualsNoCase(value, "Vorlanset_HA")) continue;
    request.emplace_back(ssc::EqualsNoCase(name, "SerialID") ? "serial" : name, value);
  }
  std::string names, channels, types;
  for (const auto& [node, target] : targets) {
    const std::string separator = names.empty() ? "" : ";";
    names += separator + node + "=" + target;
    channels += separator + node + "=" +
                PartnerChannels(ValueForNode(sync, node), ValueForNode(heartbeat, node), kDefaultPort);
    types += separator + node + "=None";
  }
  request.emplace_back("PartnerTargetName", names);
  // The automation library's form names every partner's channels in the plug-in's own words.
  request.emplace_back("PartnerIP", Has(pairs, count, kReadyChannels) ? ValueOf(pairs, count, kReadyChannels) : channels);
  const std::pair<const char*, std::string> defaults[] = {
      {"AuthChapType", types}, {"AuthChapLogin", ""},       {"AuthChapPassword", ""},
      {"AuthMChapName", ""},   {"AuthMChapSecret", ""},     {"SynchSessionsCount", "1"}};
  for (const auto& [name, value] : defaults) {
    if (!Has(pairs, count, name)) request.emplace_back(name, value);
  }
  return request;
}

}  // namespace

std::optional<ConsoleForm> FromConsoleForm(const ssc::NameValuePair* pairs, uint32_t count) {
  if (Has(pairs, count, "ChangePartnerInterface")) return ConsoleForm{InterfaceChanges(pairs, count), {}, {}};
  if (Has(pairs, count, "AddPartner") && !Has(pairs, count, "PartnerIP") &&
      (Has(pairs, count, "partnerHost") || Has(pairs, count, "syncInterface"))) {
    std::string refusal =
        ChannelListsRefusal(ValueOf(pairs, count, "syncInterface"), ValueOf(pairs, count, "heartbeatInterface"));
    if (!refusal.empty()) return ConsoleForm{{}, "AddPartner", std::move(refusal)};
    return ConsoleForm{{NewPartner(pairs, count)}, {}, {}};
  }
  if (Has(pairs, count, "CreateHeader") && !Has(pairs, count, "PartnerTargetName") &&
      (Has(pairs, count, "TargetName") || Has(pairs, count, "SyncInterface") || Has(pairs, count, "HBInterface") ||
       Has(pairs, count, kReadyChannels))) {
    return ConsoleForm{{HeaderOfNodes(pairs, count)}, {}, {}};
  }
  return std::nullopt;
}

}  // namespace duplane
