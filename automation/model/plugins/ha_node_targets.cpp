// The mirrored-device creation's targets, access rules and CHAP permissions: every node's
// clustered target, the rule on each node that lets the other nodes' targets in, and a node's
// CHAP permission when it asks for one.
#include <string>

#include "automation/model/plugins/ha_creation_run.h"
#include "automation/model/plugins/lv_plugin.h"
#include "control_client/response.h"
#include "platform/com/bstr.h"

namespace lumivanex {
namespace {

constexpr char kRuleFailure[] = "ACL rule was not added correctly.";
constexpr char kPermissionFailure[] = "CHAP permission was not added correctly.";

// The access rule of node `node`: the other nodes' targets, in node order, may reach its own.
com::Ptr<com::Instance<CParameters>> RuleCommand(const HACreationRun& run, int node) {
  com::Ptr<com::Instance<CParameters>> command;
  if (FAILED(CParameters::Make(&command))) return {};
  std::string sources;
  for (int other = 0; other <= run.LastNode(); ++other) {
    if (other == node) continue;
    // The first node's sources name the third target only once it exists.
    if (node == 0 && other == 2 && !run.targets[2].get()) continue;
    if (!sources.empty()) sources += "|";
    sources += run.TargetName(other);
  }
  const std::string alias = node == 0 ? run.From("firstNodeTargetAlias") : run.From("TargetAlias");
  command->SetCommandName("addACLPolicy");
  command->AppendParam("action", "allow");
  command->AppendParam("position", "-1");
  command->AppendParam("ruleName", alias + " partner connection");
  command->AppendParam("sources", sources);
  command->AppendParam("destinations", run.TargetName(node));
  // No interface named: the rule holds on every one (the line has one interface option).
  command->AppendParam("interfaces", "");
  return command;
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

int LVHAPlugin::AddFirstNodePermission(HACreationRun& run) {
  return SentAndJudged(run, GetHostID(), PermissionCommand(run, 0).get(), kPermissionFailure, &LVPlugin::SendTo);
}

int LVHAPlugin::AddPartnerPermission(HACreationRun& run, int node) {
  return SentAndJudged(run, run.PartnerHostID(node), PermissionCommand(run, node).get(), kPermissionFailure,
                       &LVPlugin::SendTo);
}

}  // namespace lumivanex
