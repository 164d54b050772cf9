#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The texts in which the mirrored-device wizards hand the choice of nodes and channels from one
// step to the next: node type codes, node-type maps, channel descriptors, per-partner interface
// lists, the key of an earlier channel choice, the saved selection state of the interfaces list,
// network addresses and lists, and session counts. The one place these texts are written and
// read. Pure functions; any thread.

namespace channel_texts {

// Node type codes.
inline constexpr char kSynchronousNode = '1';
inline constexpr char kAsynchronousNode = '2';
inline constexpr char kWitnessNode = '8';
inline constexpr char kUnknownNode = '0';

// Channel kinds, as the descriptors write them.
inline constexpr char kSyncChannel[] = "sync";
inline constexpr char kHeartbeatChannel[] = "heartbeat";
inline constexpr char kAsyncChannel[] = "async";

// The wizard parameters the interfaces list reads and writes under fixed names.
inline constexpr char kAllowAllInterfaces[] = "allowAllInterfaces";
inline constexpr char kInterfaceListState[] = "_g_controlInterfaceListState";
inline constexpr char kReplicationNodeType[] = "_g_replicationNodeType";
inline constexpr char kCurrentNodeType[] = "_g_currNodeType";

// The type text's one character; kUnknownNode for a text that is not exactly one character.
char NodeTypeCode(const std::string& typeText);
// Synchronisation and heartbeat channels join synchronous and witness nodes, never two witnesses.
bool AllowsSyncChannel(char first, char second);
// An asynchronous channel needs an asynchronous node at one end.
bool AllowsAsyncChannel(char first, char second);

// One node of a mirrored device as the node list names it.
struct NodeTypeEntry {
  std::string id;
  char type = kUnknownNode;
};
// "#p<id>=<type>" for every node, joined by ";" (the node being added first, with id "0").
std::string ReplicationNodeTypeMap(const std::vector<NodeTypeEntry>& nodes);
// "#p<id>=<type of the first node>" for every node but the first, joined by ";"; empty when the
// first node is the only one.
std::string CurrentNodeTypeMap(const std::vector<NodeTypeEntry>& nodes);

// "address:kind:port:count".
std::string ChannelDescriptor(const std::string& address, const std::string& kind,
                              const std::string& port, int count);
// The kind a per-partner list writes: asynchronous channels go as "sync", the others as they are.
std::string PartnerListKind(const std::string& kind);
// The number a per-partner list gives a partner: its node id read as an integer, and 1 for
// every id below 2 (so "0" and "1" both give 1).
int PartnerNumber(const std::string& nodeId);

// One partner's channels in a per-partner list.
struct PartnerChannels {
  int number = 1;
  std::vector<std::string> descriptors;
};
// "#p<number>=<descriptors joined by ','>" for every partner, joined by ";"; a partner without
// descriptors keeps its entry with an empty list.
std::string PartnerInterfaceList(const std::vector<PartnerChannels>& partners);

// ";<address>#<host>$" in lower case: the key by which an earlier choice of the interface is
// recognised.
std::string EarlierChoiceKey(const std::string& address, const std::string& host);
// The earlier-choice text holds the key of the interface (a case-sensitive search: the writer
// lower-cases its texts as the key is).
bool IsChosenEarlier(const std::string& earlierChoices, const std::string& address,
                     const std::string& host);

// One row of the interfaces list in its saved selection state.
struct InterfaceSelection {
  std::string host;
  std::string network;
  bool sync = false;
  bool heartbeat = false;
  bool async = false;
  bool operator==(const InterfaceSelection&) const = default;
};
// "host,network,S,H,A" for every row with a box checked, joined by "$".
std::string FormatSelectionState(const std::vector<InterfaceSelection>& rows);
// The entries of a saved state, cut at every "$": an entry's flags are read only when what
// follows the network is exactly five characters (its first, third and fifth "1" or not).
std::vector<InterfaceSelection> ParseSelectionState(const std::string& state);

// The network of an interface is GetNetworkAddress of its address and mask; two interfaces are
// in the same network when their network texts are equal without regard to case.
// Appends "network," to a network list unless one of the list's entries is the network.
void AppendNetwork(std::string& list, const std::string& network);
// The list as it is stored: without its last ",".
std::string StoredNetworkList(const std::string& list);

// "16" sessions for an interface faster than 1,000,000,000, else "1" (an unknown speed is -1).
std::string SessionCount(int64_t speed);

}  // namespace channel_texts
