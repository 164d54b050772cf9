/*
 * Turns the wizard's choices and the console's cached server data into the strings of each node
 * record, sending nothing itself. MakeBasicFields comes first for a record, because the partner
 * functions copy the target names it chooses. FillTwoNodePartners then links nodes 0 and 1 and
 * stores their interface maps, which FillThirdNodePartners reads back for node 2.
 * FillNodeZeroForThird rewrites part of node 0's record for the added partner, and
 * FillAccessRulePartners needs the target names of all three nodes.
 */
#include "console/wizards/cluster/node_parameters.h"

#include <string_view>
#include <vector>

#include "console/controller/storage_pool_forms.h"
#include "console/model/advanced_server_options.h"
#include "console/model/connection.h"
#include "console/wizards/cluster/clustered_storage_controller.h"
#include "console/wizards/cluster/storage_paths.h"
#include "foundation/network/iqn_names.h"

namespace {

constexpr char kNoChap[] = "none";

// `entries` (each already followed by ";") without the last ";".
std::string Trimmed(std::string entries) {
  // Drops one separator at most, so "#p1=a;#p2=b;" becomes "#p1=a;#p2=b", and an empty list stays
  // empty.
  if (!entries.empty() && entries.back() == ';') entries.pop_back();
  return entries;
}

std::string Entry(int index, std::string_view value) {
  return "#p" + std::to_string(index) + "=" + std::string(value) + ";";
}

// The partner lists of CHAP settings for partners 1 to `partners`, none set.
void SetNoChap(NodeDescription& node, int partners) {
  // A new record already holds an entry for partner 1 in these lists, so appending without
  // clearing would give index 1 twice.
  node.chapTypes.clear();
  node.chapLogins.clear();
  node.chapPasswords.clear();
  node.mutualChapNames.clear();
  node.mutualChapSecrets.clear();
  // For two partners the types become "#p1=none;#p2=none" and each of the other four lists
  // "#p1=;#p2=", so every list carries the same indexes.
  for (int k = 1; k <= partners; ++k) {
    node.chapTypes += Entry(k, kNoChap);
    for (std::string* list : {&node.chapLogins, &node.chapPasswords, &node.mutualChapNames, &node.mutualChapSecrets}) {
      *list += Entry(k, "");
    }
  }
  for (std::string* list : {&node.chapTypes, &node.chapLogins, &node.chapPasswords, &node.mutualChapNames,
                            &node.mutualChapSecrets}) {
    *list = Trimmed(*list);
  }
}

std::string PartnerPrefix(int index) { return "#p" + std::to_string(index) + "="; }

}  // namespace

void MakeNodeTargetNames(const Connection& server, const std::string& storageName, NodeDescription& node) {
  const HostID& host = server.GetHostID();
  const std::string address = host.GetIPAddressText();
  const std::string hostPart = address.empty() ? host.GetHostName() : address;
  // Alias and IQN are rebuilt together on each pass so that they keep the same suffix: with the
  // IQN for "Data" taken, the next try is "Data_1". The loop ends only at an IQN missing from the
  // cached list, and nothing reserves the name found.
  for (int i = 0;; ++i) {
    node.targetAlias = i == 0 ? storageName : storageName + "_" + std::to_string(i);
    node.targetName = NormalizeIqnPart(MakeIqn(node.targetAlias, hostPart));
    if (!server.HasTarget(node.targetName)) return;
  }
}

std::string StoragePoolFolder(const Connection& server) {
  // Missing options and an unnamed folder both come out as an empty string, the one case callers
  // have to test.
  const SharedPtr<AdvancedServerOptions> options = server.GetAdvancedServerOptions();
  return options.Get() != nullptr ? InServerForm(options->GetDefaultStoragePoolPath()) : std::string();
}

bool MakeBasicFields(const Connection& server, const ICreateClusteredStorageController& controller,
                     const std::string& serial, const std::string& deviceName, NodeDescription& node) {
  const std::string name = controller.GetStorageName();
  MakeNodeTargetNames(server, name, node);
  const std::string folder = StoragePoolFolder(server);
  // The target alias and IQN are already written when this returns false; the fields below keep
  // their earlier values.
  if (folder.empty()) return false;
  // File names use the plain storage name, so a suffix such as "_1" on the target alias does not
  // appear in them.
  node.dataFile = MakeStorageFilePath(folder, name, controller.GetThickProvisioning() ? "img" : "spsp");
  node.storageSize = std::to_string(controller.GetStorageSize());
  node.blockSize = std::to_string(controller.GetBlockSize());
  node.storageHeaderFile = MakeStorageHeaderPath(folder, name, "lvdsk");
  node.mirrorHeaderFile = MakeStorageFilePath(folder, name, "lvdsk");
  node.serialId = serial;
  node.deviceName = deviceName;
  return true;
}

void FillTwoNodePartners(const ICreateClusteredStorageController& controller, NodeDescription& node0,
                         const InterfaceMap& interfaces0, NodeDescription& node1, const InterfaceMap& interfaces1) {
  const SharedPtr<Cluster> cluster = controller.GetCluster();
  // Index 0 is the record's own node, so the same ranking is written from both sides: node 0 has 0
  // and node 1 has 1 in either list.
  node0.priorities = "#p0=0;#p1=1";
  node1.priorities = "#p0=1;#p1=0";
  // partnerTargetNames takes the indexed form "#p1=<IQN>", while partnerTarget below takes the
  // bare IQN.
  node0.partnerTargetNames = PartnerPrefix(1) + node1.targetName;
  node1.partnerTargetNames = PartnerPrefix(1) + node0.targetName;
  node0.partnerTarget = node1.targetName;
  node1.partnerTarget = node0.targetName;
  node0.partnerInterfaces = controller.BuildChannelList(PartnerPrefix(1), cluster, interfaces1);
  node1.partnerInterfaces = controller.BuildChannelList(PartnerPrefix(1), cluster, interfaces0);
  node0.aclPartnerTargets = node1.targetName;
  node1.aclPartnerTargets = node0.targetName;
  // Kept in the records because FillThirdNodePartners takes its partners' maps from there, not as
  // arguments.
  node0.interfaces = interfaces0;
  node1.interfaces = interfaces1;
}

void FillThirdNodePartners(const ICreateClusteredStorageController& controller, NodeDescription& node2,
                           const NodeDescription& node0, const NodeDescription& node1) {
  const SharedPtr<Cluster> cluster = controller.GetCluster();
  const NodeDescription* partners[] = {&node0, &node1};
  node2.priorities = Entry(0, "2");
  node2.partnerTargetNames.clear();
  node2.partnerInterfaces.clear();
  // Partner indexes start at 1, so node m goes under m + 1 and the priorities end as
  // "#p0=2;#p1=0;#p2=1".
  for (int m = 0; m < 2; ++m) {
    node2.priorities += Entry(m + 1, std::to_string(m));
    node2.partnerTargetNames += Entry(m + 1, partners[m]->targetName);
    node2.partnerInterfaces += controller.BuildChannelList(PartnerPrefix(m + 1), cluster, partners[m]->interfaces) + ";";
  }
  node2.partnerTarget = node0.targetName;
  SetNoChap(node2, 2);
  node2.priorities = Trimmed(node2.priorities);
  node2.partnerTargetNames = Trimmed(node2.partnerTargetNames);
  node2.partnerInterfaces = Trimmed(node2.partnerInterfaces);
}

void FillNodeZeroForThird(const ICreateClusteredStorageController& controller, NodeDescription& node0,
                          const NodeDescription& node2, const InterfaceMap& interfaces2) {
  const SharedPtr<Cluster> cluster = controller.GetCluster();
  // The two-node values of these three fields are lost here, so a step that needs them has to run
  // before this call. The partner target also changes from a bare IQN to an indexed list.
  node0.priorities.clear();
  node0.partnerTarget.clear();
  node0.partnerInterfaces.clear();
  for (int k = 1; k <= 2; ++k) {
    // Both entries get node 2's priority, giving "#p1=2;#p2=2" with no "#p0" entry for node 0
    // itself.
    node0.priorities += Entry(k, "2");
    node0.partnerInterfaces += controller.BuildChannelList(PartnerPrefix(k), cluster, interfaces2) + ";";
    node0.partnerTarget += Entry(k, node2.targetName);
  }
  SetNoChap(node0, 2);
  node0.priorities = Trimmed(node0.priorities);
  node0.partnerTarget = Trimmed(node0.partnerTarget);
  node0.partnerInterfaces = Trimmed(node0.partnerInterfaces);
}

void FillAccessRulePartners(NodeDescription& node0, NodeDescription& node1, NodeDescription& node2) {
  NodeDescription* nodes[] = {&node0, &node1, &node2};
  for (int k = 0; k < 3; ++k) {
    std::string partners;
    for (int other = 0; other < 3; ++other) {
      if (other == k) continue;
      // The bar is added only after a first name, so node 1 gets node 0's IQN, "|", then node 2's,
      // with none leading.
      if (!partners.empty()) partners += '|';
      partners += nodes[other]->targetName;
    }
    nodes[k]->aclPartnerTargets = partners;
  }
}
