// What the replication manager answers from its own node model and partner table.
#include "console/dialogs/replication/mirror_wizard_nodes.h"
#include "console/dialogs/replication/replication_manager_dialog.h"

// The work is done by a free function that is handed the model, the partner table and the local
// node id. With the local node at priority 1 and one partner at 2, the answer is "3".
std::string ReplicationManagerDialog::GetNextNodePriority() const {
  return NextNodePriority(nodes_, partnerTargets_, nodeId_);
}

std::string ReplicationManagerDialog::GetNodeAddresses(const std::string& nodeId) const {
  return NodeAddresses(nodes_, nodeId);
}

bool ReplicationManagerDialog::ArePartnerLinksValid() const {
  return PartnerLinksValid(nodes_, partnerTargets_, nodeId_);
}

// The leading :: is needed because this member hides the free function of the same name. The host
// name goes in as its own argument, here the one the model holds.
void ReplicationManagerDialog::AppendNodeValues(const std::string& nodeId, const std::string& separator,
                                                std::string& hosts, std::string& priorities, std::string& types,
                                                std::string& ids) const {
  ::AppendNodeValues(nodes_, nodeId, nodes_.GetHostName(nodeId), separator, hosts, priorities, types, ids);
}
