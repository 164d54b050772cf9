// The mirror wizard's parameters of the nodes: their values in "#p" chains (CHAP settings,
// target names, priorities, node types), one parameter per partner, the node counts and the
// primary node.
#include <cstdlib>

#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/dialogs/replication/mirror_wizard_parameters.h"
#include "console/model/connection.h"
#include "console/model/device.h"
#include "console/model/permission.h"
#include "console/model/target.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"
#include "platform/wire/crypto/base64_0b.h"

namespace {

// Encodes by length, not up to a terminator. Only the local permission's values pass through here;
// SetNodeChains appends a partner's values as the node description returns them.
std::string Encoded(const std::string& text) { return Base64Encode0b(text.data(), text.size()); }

// The leading ";" means an entry can only follow a chain's first one, which callers write out by
// hand: id 3 and value 1 give ";#p3=1". Neither part is escaped, so the chains rely on
// RunMirrorWizard having refused node values that hold a ";".
std::string Entry(const std::string& id, const std::string& value) { return ";#p" + id + "=" + value; }

// A CHAP secret as the node describes it, which is stars only: the node hands its own and its
// partners' secrets to no console, and the chain carries no stars as a secret in their place
// (the nodes hand each other the secrets over their partner links).
std::string Unstarred(const std::string& value) {
  // Only a value made entirely of stars is dropped: "****" becomes empty, "**a" passes unchanged,
  // and an empty value stays empty.
  return !value.empty() && value.find_first_not_of('*') == std::string::npos ? std::string() : value;
}

// A node id as a number, 1 when it is none.
int NodeNumber(const std::string& id) {
  // StrToInt accepts a number followed by other text, so the digit check is what turns "2a" into 1
  // instead of 2; "12" stays 12.
  const int number = StrToInt(id, -1);
  return number < 0 || id.find_first_not_of("0123456789") != std::string::npos ? 1 : number;
}

}  // namespace

// Starts each chain with the local node as "#p1", then appends one entry per partner under its own
// id. FindTarget must have run, as the target, the connection and the target name come from it.
// The synchronous node count and storage type gathered on the way are written out later by
// SetPriorities.
void MirrorWizardParameters::SetNodeChains() {
  SharedPtr<Permission> permission;
  // The target's own permissions take precedence over the connection's, and only the first one in
  // the list is used. When neither has any, the defaults below stand for the local node.
  if (target_.Get() != nullptr && target_->GetPermissions().Get() != nullptr && !target_->GetPermissions()->empty()) {
    permission = target_->GetPermissions()->front();
  } else if (connection_.Get() != nullptr && connection_->GetPermissions().Get() != nullptr &&
             !connection_->GetPermissions()->empty()) {
    permission = connection_->GetPermissions()->front();
  }
  std::string type = "#p1=none", login = "#p1=0b", password = "#p1=0b", name = "#p1=0b", secret = "#p1=0b";
  if (permission.Get() != nullptr) {
    std::string kind = Permission::GetAuthenticationTypeText(permission->GetAuthenticationType());
    // The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
    for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const ICHAPParameters& chap = permission->GetCHAPParameters();
    type = "#p1=" + kind;
    login = "#p1=" + Encoded(chap.GetLocalName());
    // Stars have to go before the encoding, because Unstarred could not recognise them in encoded
    // text.
    password = "#p1=" + Encoded(Unstarred(chap.GetLocalSecret()));
    name = "#p1=" + Encoded(chap.GetPeerName());
    secret = "#p1=" + Encoded(Unstarred(chap.GetPeerSecret()));
  }
  // Captures the five strings by reference, so each call stores the chains as they stand at that
  // moment.
  const auto setChap = [&] {
    Set("_CHAPType", type);
    Set("_CHAPLogin", login);
    Set("_CHAPPassword", password);
    Set("_CHAPName", name);
    Set("_CHAPSecret", secret);
  };
  // Without partners the loop below never runs, and this call alone supplies the CHAP parameters.
  setChap();

  const bool mirrored = IsMirrored();
  targetChain_ = "#p1=" + targetName_;
  // A device that is not mirrored and has no partners keeps the bare target name stored by
  // SetDeviceParameters.
  if (mirrored) Set("_deviceTargetName", targetChain_);
  if (mirrored) {
    const std::string current = Local("node_type");
    Set("_currentNodeType", current);
    if (EqualsIgnoringCase(current, "1")) {
      // The local node opens the count and the loop adds each partner of type 1: local type 1 with
      // partners of types 1 and 2 gives 2.
      syncCount_ = 1;
      syncStorageType_ = Local("storage_device_type");
      if (syncStorageType_.empty()) syncStorageType_ = DetectStorageType(Local("storage_device_name"));
    }
  } else {
    Set("_currentNodeType", "1");
    syncStorageType_ = device_->GetModuleIdText();
  }

  const HANodesDescription& nodes = model_.nodes;
  for (const auto& [id, target] : model_.partnerTargets) {
    // The local node already has its "#p1" entry, so a partner table that lists it too must not
    // add a second one.
    if (EqualsIgnoringCase(id, model_.localNodeId)) continue;
    Set("partnerNode" + id + "HostName", nodes.GetHostName(id));
    Set("partnerNode" + id + "TargetName", nodes.GetTargetName(id));
    if (const std::string journal = nodes.GetTrackerSnapshotsStorage(id); !journal.empty()) {
      Set("_partnerNode" + id + "JournalStorages", JoinServerPath("My Computer", journal));
    }
    const std::string nodeType = nodes.GetNodeType(id);
    Set("_partnerNode" + id + "Type", nodeType);
    if (EqualsIgnoringCase(nodeType, "1")) {
      ++syncCount_;
      // The first source that names a storage type wins: the local node, then the type 1 partners
      // in table order.
      if (syncStorageType_.empty()) syncStorageType_ = nodes.GetStorageDeviceType(id);
    }
    // With local target "a" and partner 2 on target "b" the chain becomes "#p1=a;#p2=b".
    targetChain_ += Entry(id, nodes.GetTargetName(id));
    Set("_deviceTargetName", targetChain_);
    type += Entry(id, nodes.GetAuthChapType(id));
    login += Entry(id, nodes.GetAuthChapLogin(id));
    password += Entry(id, Unstarred(nodes.GetAuthChapPassword(id)));
    name += Entry(id, nodes.GetAuthMutualChapName(id));
    secret += Entry(id, Unstarred(nodes.GetAuthMutualChapSecret(id)));
    setChap();
  }
}

// Must follow SetNodeChains, whose count and storage type it stores. The new node's priority goes
// in as "#p0" and the existing nodes follow under their ids: next priority 3, local node 1 at
// priority 1 and partner 2 at priority 2 give "#p0=3;#p1=1;#p2=2".
void MirrorWizardParameters::SetPriorities(const std::string& nextPriority) {
  Set("_numSyncNodes", std::to_string(syncCount_));
  Set("_syncNodeStorageType", syncStorageType_);
  Set("_newPartnersPriority", nextPriority);
  const std::string& local = model_.localNodeId;
  const std::string localPriority = Local("node_priority");
  std::string priorities = "#p0=" + nextPriority + Entry(local, localPriority);
  std::string asyncTypes = "#p1=2";
  std::string hbTypes = "#p1=2";
  // The two replicator chains differ only in their keys, zero-based ids here and plain ids in the
  // next, and every entry carries the local priority. For local node 1 at priority 1 with partner
  // 2 they are "#p0=1;#p1=1" and "#p1=1;#p2=1".
  std::string replicator0 = "#p" + std::to_string(NodeNumber(local) - 1) + "=" + localPriority;
  std::string replicator1 = "#p" + local + "=" + localPriority;
  for (const auto& [id, target] : model_.partnerTargets) {
    priorities += Entry(id, model_.nodes.GetNodePriority(id));
    asyncTypes += Entry(id, "2");
    hbTypes += Entry(id, "4");
    replicator0 += Entry(std::to_string(NodeNumber(id) - 1), localPriority);
    replicator1 += Entry(id, localPriority);
    Set("_partners" + id + "Host", model_.nodes.GetHostName(id));
  }
  Set("_partnersPriority", priorities);
  Set("_addAsyncNodeType", asyncTypes);
  Set("_addHBNodeType", hbTypes);
  Set("_replicatorPriority0", replicator0);
  Set("_replicatorPriority1", replicator1);
  if (!IsMirrored()) return;
  std::string primary = targetName_;
  if (!model_.partnerTargets.empty()) {
    // The local priority reads with C's automatic base, the partners' in decimal.
    long lowest = std::strtol(localPriority.c_str(), nullptr, 0);
    for (const auto& [id, target] : model_.partnerTargets) {
      const long priority = std::strtol(model_.nodes.GetNodePriority(id).c_str(), nullptr, 10);
      // The lowest number wins, and the strict comparison leaves a tie with the local node, or
      // else with the partner listed first.
      if (priority < lowest) {
        lowest = priority;
        primary = model_.nodes.GetTargetName(id);
      }
    }
  }
  Set("_primaryNodeTargetName", primary);
}

void MirrorWizardParameters::SetNodeCounts() {
  if (IsMirrored()) Set("_FailoverStrategy", Param("ha_failover_config_type"));
  // A device that is not mirrored counts as one synchronous node with no others.
  int syncOrWitness = 1, others = 0;
  if (IsMirrored()) {
    // A mirrored device is counted from zero, the local node included: types 1, 1, 8 and 2 give 3
    // and 1.
    syncOrWitness = 0;
    const auto count = [&](const std::string& id) {
      const std::string type = model_.nodes.GetNodeType(id);
      (type == "1" || type == "8" ? syncOrWitness : others) += 1;
    };
    count(model_.nodes.GetLocalNodeId());
    for (const auto& [id, target] : model_.partnerTargets) count(id);
  }
  // The wizard asks how many nodes take part in the majority: the synchronous and witness ones.
  Set("_syncNodesCount", std::to_string(syncOrWitness));
  Set("_otherNodesCount", std::to_string(others));
  // A witness can be offered only with exactly one partner, both nodes of type 1 and the failover
  // setting at "1".
  bool witnessPossible = false;
  if (model_.partnerTargets.size() == 1) {
    const std::string& partner = model_.partnerTargets.begin()->first;
    witnessPossible = EqualsIgnoringCase(model_.nodes.GetNodeType(model_.localNodeId), "1") &&
                      EqualsIgnoringCase(model_.nodes.GetNodeType(partner), "1") &&
                      Param("ha_failover_config_type") == "1";
  }
  // The parameter is phrased as a ban, so "no" is the value that lets a witness be added.
  Set("_disableWitnessNode", witnessPossible ? "no" : "yes");
}
