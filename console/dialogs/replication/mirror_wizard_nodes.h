#pragma once

#include <map>
#include <string>
#include <vector>

#include "console/dialogs/replication/ha_nodes_description.h"
#include "foundation/values/host_id/host_id.h"

namespace LumivaneFacade {
class SocketServiceHandleHolder;
}
struct WizardAddDeviceSettings;

// One control service of a node to try: the address and port it was made of.
struct NodeControlServer {
  std::string address;
  std::string port;
  HostID server;
};

// What the replication manager knew of a mirrored device when Add Replica paused its refresh:
// a copy of the node model and the partner table, with the server and the managed device's id
// and target. The mirror wizard's flow and its worker steps read this copy only, so a refresh
// shown while a wait dialog runs rebuilds the window's model without touching it. A plain
// value; the flow owns it on the UI thread and a worker step reads it while the UI thread waits.
struct MirrorWizardNodes {
  HostID server;
  std::string deviceId;
  std::string deviceTarget;
  HANodesDescription nodes;
  PartnerTargets partnerTargets;
  std::string localNodeId;
  // The control service the console reached each partner at, by node id (ReachPartners).
  std::map<std::string, NodeControlServer> reachedAt;
};

// Queries of a node model (`nodes`, its partner table `partners`, its local node id `local`),
// which the replication manager answers for its own model and the mirror wizard for its copy.
// The next free priority: one more than the largest "node_priority" of the local node and the
// partners (each read as the number it begins with, 0 for none), as text.
std::string NextNodePriority(const HANodesDescription& nodes, const PartnerTargets& partners, const std::string& local);
// The node's addresses joined by ";": its host name, its control addresses, then the ip of each
// heartbeat channel and of each synchronisation channel; empty parts keep their places.
std::string NodeAddresses(const HANodesDescription& nodes, const std::string& nodeId);
// False at the first partner whose two link flags are not both given, or both "no" (case
// ignored); true otherwise, also without partners.
bool PartnerLinksValid(const HANodesDescription& nodes, const PartnerTargets& partners, const std::string& local);
// Appends `separator` and `host`, the node's priority, type and id to the four lists.
void AppendNodeValues(const HANodesDescription& nodes, const std::string& nodeId, const std::string& host,
                      const std::string& separator, std::string& hosts, std::string& priorities, std::string& types,
                      std::string& ids);

// The name the mirror wizard's lists know node `nodeId` by, one of its own even where several
// nodes run on one machine and report its one host name: for the local node the address the
// console reaches the wizard's server at (its name when it has none), for a partner the address the console reached its control service
// at, else (never reached) the host name the node reports.
std::string NodeKnownAs(const MirrorWizardNodes& model, const std::string& nodeId);
// The node whose target is `target` (case ignored): the local node when it is the device's own
// target, else the partner of that target; empty when none is.
std::string NodeOfTarget(const MirrorWizardNodes& model, const std::string& target);

// The control services to try for a node at `addresses` in turn: each non-empty address at the
// port its server reports (`reportedPort`, when it is a port other than the standard one) and
// then at 3261, each server once.
std::vector<NodeControlServer> NodeControlServers(const std::vector<std::string>& addresses,
                                                  const std::string& reportedPort);

// Opens a channel to the node's server and logs in on it with `login` and `password`: each of
// the node's addresses (NodeAddresses) is tried at its reported control port and at 3261 until
// one opens and takes the login. True with `holder` holding the channel (logged off when it
// goes) and `server` the server that took it. Nothing is logged: the credentials are one-time
// ones. Any thread; blocks for the exchanges.
bool LogInToNode(const MirrorWizardNodes& model, const std::string& nodeId, const std::string& login,
                 const std::string& password, LumivaneFacade::SocketServiceHandleHolder& holder, HostID& server);

// Appends every channel that joins two nodes of the mirror to the three lists (entries
// ";ip#host$port", the lists lower-cased at the end): the local view from the model, then each
// partner's own view, read on a channel logged in with one-time credentials from the local
// server. A partner that cannot be reached, refuses, or lists no copy of the device adds its
// local view only. Without the managed device nothing is added. Any thread.
void CollectNodeChannels(const MirrorWizardNodes& model, std::string& synchronous, std::string& asynchronous,
                         std::string& heartbeat);

// Finds for every partner the first of its control addresses whose server opens a channel (at
// its reported control port, then 3261) and keeps it in the model's `reachedAt`: the names by
// which the channels and the wizard's node lists tell the nodes apart. A partner none of whose
// addresses opens keeps no entry (and is known by its host name). Any thread.
void ReachPartners(MirrorWizardNodes& model);
// The partners' control check, after the channels are gathered: reaches every partner anew as
// ReachPartners does and stores where in the settings as "partnerNode<id>ControlInterface" (with
// "partnerNode<id>ControlPort" when the reported port answered) and in `reachedAt`. False at the
// first partner none of whose addresses opens, with `error` the localised "Unable to retrieve
// partner's control interfaces!"; the partners before it keep their parameters. True without
// partners. Any thread.
bool FindPartnerControlInterfaces(MirrorWizardNodes& model, WizardAddDeviceSettings& settings, std::string& error);
