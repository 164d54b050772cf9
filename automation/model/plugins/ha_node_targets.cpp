// The mirrored-device creation's targets, access rules and CHAP permissions: every node's
// clustered target, the rule on each node that lets the other nodes' targets in (with a masking
// asked for, before the node's device, followed by the rule that refuses everyone else), and a
// node's CHAP permission when it asks for one.
#include <string>

#include "automation/model/plugins/ha_creation_run.h"
#include "automation/model/plugins/lv_plugin.h"
#include "automation/core/log/library_log.h"
#include "control_client/response.h"
#include "platform/com/bstr.h"

namespace lumivanex {
namespace {

constexpr char kRuleFailure[] = "ACL rule was not added correctly.";
constexpr char kPermissionFailure[] = "CHAP permission was not added correctly.";

// An "addACLPolicy" of `action` on the target `destination` for `sources`, last in the node's
// list; no interface named: the rule holds on every one (the line has one interface option).
com::Ptr<com::Instance<CParameters>> AddRuleCommand(const char* action, const std::string& name,
                                                    const std::string& sources, const std::string& destination) {
  com::Ptr<com::Instance<CParameters>> command;
  if (FAILED(CParameters::Make(&command))) return {};
  command->SetCommandName("addACLPolicy");
  command->AppendParam("action", action);
  command->AppendParam("position", "-1");
  command->AppendParam("ruleName", name);
  command->AppendParam("sources", sources);
  command->AppendParam("destinations", destination);
  command->AppendParam("interfaces", "");
  return command;
}

// The name of node `node`'s target: its object's, or before the targets exist the name it is
// made with.
std::string NodeTargetName(const HACreationRun& run, int node, bool beforeTargets) {
  return beforeTargets ? run.FromNode(node, "TargetNameParam") : run.TargetName(node);
}

// The access rule of node `node`: the other nodes' targets, in node order, may reach its own.
com::Ptr<com::Instance<CParameters>> RuleCommand(const HACreationRun& run, int node, bool beforeTargets = false) {
  std::string sources;
  for (int other = 0; other <= run.LastNode(); ++other) {
    if (other == node) continue;
    // Once the targets are made, the first node's sources name the third target only if it
    // exists.
    if (!beforeTargets && node == 0 && other == 2 && !run.targets[2].get()) continue;
    if (!sources.empty()) sources += "|";
    sources += NodeTargetName(run, other, beforeTargets);
  }
  const std::string alias = node == 0 ? run.From("firstNodeTargetAlias") : run.From("TargetAlias");
  return AddRuleCommand("allow", alias + " partner connection", sources, NodeTargetName(run, node, beforeTargets));
}

com::Ptr<com::Instance<CParameters>> PermissionCommand(const HACreationRun& run, int node) {
  com::Ptr<com::Instance<CParameters>> command;
  if (FAILED(CParameters::Make(&command))) return {};
  command->SetCommandName("addPermission");
  command->AppendParam("target", run.TargetName(node));
  command->AppendParam("targetName", run.FromNode(node, "AuthChapLogin"));
  command->AppendParam("targetSecret", run.FromNode(node, "AuthChapPassword"));
  command->AppendParam("peerName", run.FromNode(node, "AuthMChapName"));
  command->AppendParam("peerSecret", run.FromNode(node, "AuthMChapSecret"));
  return command;
}

// A rule's or permission's reply: only its status counts.
int StatusJudged(HACreationRun& run, const char* failure) {
  if (run.reply.IsOK()) return 0;
  return run.Refuse(std::string(failure) + ". " + run.reply.GetDescription());
}

// Sends `command` of node `node` on `hostId` and judges its status; a command that cannot be
// sent ends the creation.
int SentAndJudged(HACreationRun& run, const LVHostID& hostId, const CParameters* command, const char* failure,
                  int (*send)(const LVHostID&, const CParameters&, CLVResponse&)) {
  if (!command) return run.Refuse(kNoComObject);
  run.reply.Reset();
  if (send(hostId, *command, run.reply) != 0) return LVPlugin::kNotSent;
  return StatusJudged(run, failure);
}

}  // namespace

int LVHAPlugin::CreateNodeTarget(HACreationRun& run, int node, const std::string& deviceName) {
  com::Ptr<com::Instance<CParameters>> command;
  if (FAILED(CParameters::Make(&command))) return run.Refuse(kNoComObject);
  command->AppendParam("DeviceName", deviceName);
  command->AppendParam("clustered", "yes");
  CLumivaneServer* server = node == 0 ? GetServer() : run.partners[node].get();
  const std::string name = run.FromNode(node, "TargetNameParam");
  // The node's device was made on its target: that target is defined anew as clustered, one the
  // node lacks is made.
  server->Refresh();
  const bool made = server->GetTarget(name).Get() != nullptr;
  const HRESULT hr = server->DefineTarget(com::Bstr(run.FromNode(node, "TargetAlias")).get(), com::Bstr(name).get(),
                                          command.get(), made, run.targets[node].Out());
  if (FAILED(hr)) {
    run.reply.Reset();
    return hr;
  }
  // Every later step names this target: one the server does not list cannot carry the node.
  if (!run.targets[node].get()) return run.Refuse("Target " + name + " was not found after its creation");
  return 0;
}

int LVHAPlugin::AddFirstNodeAccessRule(HACreationRun& run) {
  return SentAndJudged(run, GetHostID(), RuleCommand(run, 0).get(), kRuleFailure, &LVPlugin::SendTo);
}

int LVHAPlugin::AddPartnerAccessRule(HACreationRun& run, int node) {
  // Sent while the partner's server object still holds its login, so that the connection of the
  // partner's address and port is there.
  return SentAndJudged(run, run.PartnerHostID(node), RuleCommand(run, node).get(), kRuleFailure, &LVPlugin::SendTo);
}

int LVHAPlugin::MaskNodeTarget(HACreationRun& run, int node, const LVHostID& hostId) {
  const std::string prefix = run.MaskingRulePrefix();
  if (prefix.empty()) return 0;
  const std::string target = NodeTargetName(run, node, true);
  // Every initiator is refused behind the partners' rule: from its first moment the target
  // admits the mirror's links alone.
  const com::Ptr<com::Instance<CParameters>> commands[] = {RuleCommand(run, node, true),
                                                            AddRuleCommand("deny", prefix + target, "", target)};
  for (const auto& command : commands) {
    if (const int hr = SentAndJudged(run, hostId, command.get(), kRuleFailure, &LVPlugin::SendTo); hr != 0) return hr;
    run.made[node].rules.push_back(run.reply.GetParam("aclId"));
  }
  return 0;
}

void LVHAPlugin::RemoveMaskingOfUnmadeNodes(HACreationRun& run) {
  for (int node = 0; node <= run.LastNode(); ++node) {
    const HACreationRun::Made& made = run.made[node];
    if (!made.mirrorDevice.empty()) continue;
    const LVHostID hostId = node == 0 ? GetHostID() : run.PartnerHostID(node);
    for (const std::string& id : made.rules) {
      com::Ptr<com::Instance<CParameters>> command;
      if (FAILED(CParameters::Make(&command))) return;
      command->SetCommandName("removeACLPolicy");
      command->AppendParam("ruleID", id);
      CLVResponse reply(Profile::kAutomation);
      if (id.empty() || SendTo(hostId, *command.get(), reply) != 0 || !reply.IsOK()) {
        LogManager::Instance().LogError(LUMIVANE_ERR_ERROR, "The failed creation left the access rule '%s' on %s",
                                        id.c_str(), hostId.GetAddress().c_str());
      }
    }
  }
}

int LVHAPlugin::AddFirstNodePermission(HACreationRun& run) {
  return SentAndJudged(run, GetHostID(), PermissionCommand(run, 0).get(), kPermissionFailure, &LVPlugin::SendTo);
}

int LVHAPlugin::AddPartnerPermission(HACreationRun& run, int node) {
  return SentAndJudged(run, run.PartnerHostID(node), PermissionCommand(run, node).get(), kPermissionFailure,
                       &LVPlugin::SendTo);
}

}  // namespace lumivanex
