#pragma once

#include <string>
#include <vector>

#include "console/wizards/controls/partners/channel_texts.h"

class IWizardExecutionContext;

// One node of the mirrored device the interfaces list works on: the host it is known by, its
// target (empty when the wizard names none), type code, id and priority, and the networks of
// each kind its chosen channels use (filled while the list's value is computed). A plain value.
struct InterfacesListNode {
  std::string host;
  std::string target;
  char type = channel_texts::kUnknownNode;
  std::string id;
  std::string priority;
  std::vector<std::string> syncNetworks;
  std::vector<std::string> asyncNetworks;
  std::vector<std::string> heartbeatNetworks;
};

// The node being added (node 0) first, then the device's existing nodes. A plain value.
class InterfacesListNodes {
 public:
  // Node 0 from "[$partnerHostName$]" and "[$deviceMode$]" (id "0"), then the nodes of
  // "[$_nodes$]", "[$_nodesType$]", "[$_nodesId$]" and "[$_nodesPriority$]" when the four
  // ";" lists have the same number of items (else node 0 alone), each with its target from
  // "[$_nodesTarget$]" when that list has as many.
  static InterfacesListNodes Evaluate(IWizardExecutionContext* context);

  bool empty() const { return nodes_.empty(); }
  size_t size() const { return nodes_.size(); }
  std::vector<InterfacesListNode>& all() { return nodes_; }
  const std::vector<InterfacesListNode>& all() const { return nodes_; }
  // The entry at `index`, or the default one (host "*", type '0', id "1") past the end.
  const InterfacesListNode& At(size_t index) const;
  // The first entry whose host equals `host` without regard to case, or the default one.
  const InterfacesListNode& Find(const std::string& host) const;
  InterfacesListNode* FindMutable(const std::string& host);
  // The entry a server's report of a node stands for: the first whose target is `target`, else
  // the first whose host is `hostName` (both without regard to case), else the default one.
  // Nodes on one machine all report its host name; their targets tell them apart.
  const InterfacesListNode& FindReported(const std::string& target, const std::string& hostName) const;
  // The entries for the node-type maps.
  std::vector<channel_texts::NodeTypeEntry> TypeEntries() const;
  // Some existing node (after node 0) has one of the types.
  bool HasExistingOfType(char first, char second = '\0') const;
  // The type of node 0, '0' without nodes.
  char FirstType() const { return nodes_.empty() ? channel_texts::kUnknownNode : nodes_.front().type; }

  void Add(InterfacesListNode node) { nodes_.push_back(std::move(node)); }

 private:
  std::vector<InterfacesListNode> nodes_;
};

// Writes `_g_replicationNodeType` and `_g_currNodeType` of the nodes into the context.
void WriteNodeTypeMaps(IWizardExecutionContext& context, const InterfacesListNodes& nodes);
