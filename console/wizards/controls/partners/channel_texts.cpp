#include "console/wizards/controls/partners/channel_texts.h"

#include <algorithm>

#include "foundation/text/number_text.h"
#include "foundation/text/text_lists.h"
#include "foundation/values/text_compare.h"

namespace channel_texts {
namespace {

// The joined entries of a list without the separator that ends its last entry.
std::string WithoutLastSeparator(std::string text, char separator) {
  if (!text.empty() && text.back() == separator) text.pop_back();
  return text;
}

// One node-type map entry, "#p<id>=<type>;".
std::string NodeTypeEntryText(const std::string& id, char type) {
  return std::string("#p").append(id).append("=").append(1, type).append(";");
}

bool IsSyncPeer(char type) { return type == kSynchronousNode || type == kWitnessNode; }

}  // namespace

char NodeTypeCode(const std::string& typeText) {
  return typeText.size() == 1 ? typeText[0] : kUnknownNode;
}

bool AllowsSyncChannel(char first, char second) {
  return IsSyncPeer(first) && IsSyncPeer(second) &&
         !(first == kWitnessNode && second == kWitnessNode);
}

bool AllowsAsyncChannel(char first, char second) {
  return first == kAsynchronousNode || second == kAsynchronousNode;
}

std::string ReplicationNodeTypeMap(const std::vector<NodeTypeEntry>& nodes) {
  std::string map;
  for (const NodeTypeEntry& node : nodes) map += NodeTypeEntryText(node.id, node.type);
  return WithoutLastSeparator(map, ';');
}

std::string CurrentNodeTypeMap(const std::vector<NodeTypeEntry>& nodes) {
  std::string map;
  for (std::size_t i = 1; i < nodes.size(); ++i) map += NodeTypeEntryText(nodes[i].id, nodes[0].type);
  return WithoutLastSeparator(map, ';');
}

std::string ChannelDescriptor(const std::string& address, const std::string& kind,
                              const std::string& port, int count) {
  return std::string(address).append(":").append(kind).append(":").append(port).append(":").append(
      std::to_string(count));
}

std::string PartnerListKind(const std::string& kind) {
  return kind == kAsyncChannel ? std::string(kSyncChannel) : kind;
}

int PartnerNumber(const std::string& nodeId) {
  const int number = StrToInt(nodeId, 0);
  return number < 2 ? 1 : number;
}

std::string PartnerInterfaceList(const std::vector<PartnerChannels>& partners) {
  std::string list;
  for (const PartnerChannels& partner : partners) {
    std::string descriptors;
    for (const std::string& descriptor : partner.descriptors) descriptors.append(descriptor).append(",");
    list.append("#p").append(std::to_string(partner.number)).append("=");
    list.append(WithoutLastSeparator(descriptors, ',')).append(";");
  }
  return WithoutLastSeparator(list, ';');
}

std::string EarlierChoiceKey(const std::string& address, const std::string& host) {
  return LowerCaseAscii(std::string(";").append(address).append("#").append(host).append("$"));
}

bool IsChosenEarlier(const std::string& earlierChoices, const std::string& address,
                     const std::string& host) {
  return earlierChoices.find(EarlierChoiceKey(address, host)) != std::string::npos;
}

std::string FormatSelectionState(const std::vector<InterfaceSelection>& rows) {
  std::string state;
  for (const InterfaceSelection& row : rows) {
    if (!row.sync && !row.heartbeat && !row.async) continue;
    state.append(row.host).append(",").append(row.network).append(",");
    state.append(row.sync ? "1" : "0").append(",").append(row.heartbeat ? "1" : "0").append(",");
    state.append(row.async ? "1" : "0").append("$");
  }
  return WithoutLastSeparator(state, '$');
}

std::vector<InterfaceSelection> ParseSelectionState(const std::string& state) {
  // A list without a checked box saves the empty text: it holds no entry, not an empty one.
  if (state.empty()) return {};
  std::vector<std::string> entries;
  SplitString(state, entries, "$");
  std::vector<InterfaceSelection> rows;
  for (const std::string& entry : entries) {
    InterfaceSelection row;
    const std::size_t hostEnd = entry.find(',');
    row.host = entry.substr(0, hostEnd);
    if (hostEnd != std::string::npos) {
      const std::size_t networkEnd = entry.find(',', hostEnd + 1);
      row.network = entry.substr(hostEnd + 1, networkEnd == std::string::npos
                                                  ? std::string::npos
                                                  : networkEnd - hostEnd - 1);
      const std::string flags =
          networkEnd == std::string::npos ? std::string() : entry.substr(networkEnd + 1);
      if (flags.size() == 5) {
        row.sync = flags[0] == '1';
        row.heartbeat = flags[2] == '1';
        row.async = flags[4] == '1';
      }
    }
    rows.push_back(row);
  }
  return rows;
}

void AppendNetwork(std::string& list, const std::string& network) {
  // Whole entries only: the text of 110.0.0.0 holds 10.0.0.0, which is another network.
  std::vector<std::string> kept;
  SplitString(list, kept, ",");
  if (std::find(kept.begin(), kept.end(), network) == kept.end()) list.append(network).append(",");
}

std::string StoredNetworkList(const std::string& list) { return WithoutLastSeparator(list, ','); }

std::string SessionCount(int64_t speed) { return speed > 1000000000 ? "16" : "1"; }

}  // namespace channel_texts
