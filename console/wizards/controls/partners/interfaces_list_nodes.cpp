/*
 * Builds the node list from the wizard's placeholders and answers lookups on it. Evaluate puts the
 * node being added at index 0 and the existing nodes after it, and the other methods rely on that
 * order. Lookups that return a reference fall back to one shared default node instead of failing.
 * WriteNodeTypeMaps passes the finished list back to the context as two parameter values.
 */
#include "console/wizards/controls/partners/interfaces_list_nodes.h"

#include "console/controller/operations/wizard_execution_context.h"
#include "console/plugins/expressions/expression.h"
#include "foundation/text/text_lists.h"
#include "foundation/values/text_compare.h"

namespace {

std::vector<std::string> EvaluatedList(IWizardExecutionContext* context, const char* placeholder) {
  std::vector<std::string> items;
  SplitString(Expression(placeholder).Evaluate(context), items, ";");
  return items;
}

// Static, so the reference the lookups return stays valid after the call. The host "*" is what
// tells this node from a found one.
const InterfacesListNode& DefaultNode() {
  static const InterfacesListNode node{"*", "", channel_texts::kUnknownNode, "1", "0", {}, {}, {}};
  return node;
}

}  // namespace

InterfacesListNodes InterfacesListNodes::Evaluate(IWizardExecutionContext* context) {
  InterfacesListNodes nodes;
  InterfacesListNode first;
  first.host = Expression("[$partnerHostName$]").Evaluate(context);
  first.type = channel_texts::NodeTypeCode(Expression("[$deviceMode$]").Evaluate(context));
  first.id = "0";
  nodes.Add(first);
  const std::vector<std::string> hosts = EvaluatedList(context, "[$_nodes$]");
  const std::vector<std::string> types = EvaluatedList(context, "[$_nodesType$]");
  const std::vector<std::string> ids = EvaluatedList(context, "[$_nodesId$]");
  const std::vector<std::string> priorities = EvaluatedList(context, "[$_nodesPriority$]");
  const std::vector<std::string> targets = EvaluatedList(context, "[$_nodesTarget$]");
  // The lists are matched by position, so a differing length would pair a host with another host's
  // type or id. Targets are left out of this test: 2 hosts with 1 target still give both nodes,
  // each with an empty target.
  if (hosts.empty() || types.size() != hosts.size() || ids.size() != hosts.size() ||
      priorities.size() != hosts.size()) {
    return nodes;
  }
  for (size_t k = 0; k < hosts.size(); ++k) {
    InterfacesListNode node;
    node.host = hosts[k];
    if (targets.size() == hosts.size()) node.target = targets[k];
    node.type = channel_texts::NodeTypeCode(types[k]);
    node.id = ids[k];
    node.priority = priorities[k];
    nodes.Add(node);
  }
  return nodes;
}

const InterfacesListNode& InterfacesListNodes::At(size_t index) const {
  return index < nodes_.size() ? nodes_[index] : DefaultNode();
}

const InterfacesListNode& InterfacesListNodes::Find(const std::string& host) const {
  for (const InterfacesListNode& node : nodes_) {
    if (EqualsIgnoringCase(node.host, host)) return node;
  }
  return DefaultNode();
}

// An empty target is skipped because it would equal the empty target of node 0, which Evaluate
// leaves without one. A target that matches nothing still falls through to the host name.
const InterfacesListNode& InterfacesListNodes::FindReported(const std::string& target,
                                                            const std::string& hostName) const {
  for (const InterfacesListNode& node : nodes_) {
    if (!target.empty() && EqualsIgnoringCase(node.target, target)) return node;
  }
  return Find(hostName);
}

// Returns null for an unknown host, not the default node, since a caller's change to that shared
// node would show in later failed lookups. The pointer is good only until the next Add, which may
// move the nodes.
InterfacesListNode* InterfacesListNodes::FindMutable(const std::string& host) {
  for (InterfacesListNode& node : nodes_) {
    if (EqualsIgnoringCase(node.host, host)) return &node;
  }
  return nullptr;
}

std::vector<channel_texts::NodeTypeEntry> InterfacesListNodes::TypeEntries() const {
  std::vector<channel_texts::NodeTypeEntry> entries;
  for (const InterfacesListNode& node : nodes_) entries.push_back({node.id, node.type});
  return entries;
}

bool InterfacesListNodes::HasExistingOfType(char first, char second) const {
  // Starts at 1 to pass over the node being added; with no nodes or only that one the answer is
  // false.
  for (size_t k = 1; k < nodes_.size(); ++k) {
    if (nodes_[k].type == first || (second != '\0' && nodes_[k].type == second)) return true;
  }
  return false;
}

void WriteNodeTypeMaps(IWizardExecutionContext& context, const InterfacesListNodes& nodes) {
  const std::vector<channel_texts::NodeTypeEntry> entries = nodes.TypeEntries();
  context.SetParameterValue(channel_texts::kReplicationNodeType, channel_texts::ReplicationNodeTypeMap(entries));
  context.SetParameterValue(channel_texts::kCurrentNodeType, channel_texts::CurrentNodeTypeMap(entries));
}
