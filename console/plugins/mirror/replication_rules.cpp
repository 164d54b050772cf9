#include "console/plugins/mirror/replication_rules.h"

#include <functional>
#include <map>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/operations/partners/collect_sync_partners.h"
#include "console/controller/operations/partners/partner_nodes.h"
#include "console/controller/operations/wizard_execution_context.h"
#include "console/controller/wait_dialogs/generic_wait_dlg.h"
#include "console/model/acl_rule.h"
#include "console/model/acl_rules.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/target.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/facade/socket_service_handle_holder.h"
#include "control_client/response.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/text_compare.h"
#include "platform/os/net.h"

namespace GenericPluginExtensions::HA {
namespace {

constexpr char kRuleSuffix[] = " partner connection";
constexpr char kPartnerSwitchWizard[] = "WzHA_SWITCH_PARTNER";

// The wait dialog of the two slow steps; closing it cancels the collection of the partners.
class ReplicationRulesWait : public GenericWaitDlg {
 public:
  ReplicationRulesWait(std::string text, std::function<void()> cancel)
      : GenericWaitDlg(std::move(text), nullptr), cancel_(std::move(cancel)) {}

 protected:
  void OnCloseRequest() override { cancel_(); }

 private:
  std::function<void()> cancel_;
};

// Removes every rule named `name` (case ignored) that `server` lists on `channel` (0 its main
// connection); a refused removal is shown and logged and the others still go.
void RemoveRulesNamed(ConsoleFrontController& controller, const HostID& server, unsigned channel,
                      const std::string& name) {
  ACLRules rules;
  controller.LoadACL(server, rules, channel);
  for (int i = 0; i < rules.GetCount(); ++i) {
    const SharedPtr<ACLRule> rule = rules.GetRule(i);
    if (!EqualsIgnoringCase(rule->GetName(), name)) continue;
    if (!controller.RemoveACLRule(server, rule, channel)) {
      GetLogManager().LogError(0, "Removing ACL has faled for %s", server.GetText().c_str());
    }
  }
}

// The allowing rule `name` from `sources` to `destination`.
ACLRule PartnerConnectionRule(const std::string& name, const std::string& destination,
                              const std::vector<std::string>& sources) {
  ACLRule rule(name, ACLRule::kAllow);
  rule.GetDestinations()->push_back(SharedPtr<ACLRuleDescriptorTO>(new ACLRuleDescriptorTO(0, destination)));
  for (const std::string& source : sources) {
    rule.GetSources()->push_back(SharedPtr<ACLRuleDescriptorFROM>(new ACLRuleDescriptorFROM(source)));
  }
  return rule;
}

struct Credentials {
  std::string login, password;
};

// One-time credentials of the local server for its partner `partnerTarget`; a local server lost
// on the way is reported as the console's lost connection.
bool OneTimeCredentials(ConsoleFrontController& controller, const HostID& local, const std::string& deviceId,
                        const std::string& partnerTarget, Credentials& credentials) {
  CLVResponse reply;
  // A refusal comes as the request's own field, which then becomes the reply's description.
  reply.SetResultKey("GetOneTimeAuthToPartner");
  const int sent = LumivaneFacade::GetOneTimeAuthToPartner(local, &reply, deviceId, partnerTarget);
  if (sent == LumivaneFacade::kResponseFailed) controller.OnHostLoseConnection(local, true, 0);
  if (sent != 0 || reply.GetDescription().find("Failed:") != std::string::npos) {
    GetLogManager().LogError(static_cast<uint32_t>(reply.GetCode()), "Failed to get one time auth for %s: %s",
                             partnerTarget.c_str(), reply.GetDescription().c_str());
    return false;
  }
  credentials = {reply.GetParam("login"), reply.GetParam("password")};
  return true;
}

// The partner's rule on its own channel: the old rules of its alias go, then its new rule.
bool ConfigurePartner(ConsoleFrontController& controller, const HostID& partner, const std::string& partnerTarget,
                      const Credentials& credentials, const std::string& fallbackAlias,
                      const std::vector<std::string>& sources) {
  LumivaneFacade::SocketServiceHandleHolder holder;
  unsigned channel = 0;
  CLVResponse opened;
  if (LumivaneFacade::OpenChannel(partner, &opened, &channel) != 0) {
    GetLogManager().LogError(static_cast<uint32_t>(opened.GetCode()), "Can't connect to partner host %s: %s",
                             partner.GetText().c_str(), opened.GetDescription().c_str());
    return false;
  }
  holder.Set(partner, channel);
  CLVResponse logged;
  if (LumivaneFacade::Login(partner, &logged, credentials.login, credentials.password, channel) != 0 ||
      !logged.IsOK()) {
    GetLogManager().LogError(static_cast<uint32_t>(logged.GetCode()), "Can't login to partner node %s: %s",
                             partner.GetText().c_str(), logged.GetDescription().c_str());
    return false;
  }
  std::string alias;
  const std::vector<SharedPtr<Target>> targets = controller.GetTargets(partner, channel, partnerTarget);
  if (!targets.empty()) {
    alias = targets.front()->GetAlias();
    RemoveRulesNamed(controller, partner, channel, alias + kRuleSuffix);
  }
  if (alias.empty()) alias = fallbackAlias;
  if (controller.AddACLRuleOnChannel(partner, PartnerConnectionRule(alias + kRuleSuffix, partnerTarget, sources),
                                     channel)) {
    return true;
  }
  GetLogManager().LogError(0, "Adding ACL has failed for %s", partner.GetText().c_str());
  return false;
}

}  // namespace

void ResolvePartnerHost(const std::string& address, std::string& host) {
  const std::optional<os::Ipv4Address> parsed = os::ParseIpv4(address);
  if (!parsed) return;
  const std::string name = os::ReverseLookup(*parsed);
  if (!name.empty()) host = name;
}

WizardStepResult ConfigureReplicationRules(IWizardExecutionContext& context) {
  // The rules are written through the console's controller; without one nothing is written.
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr) return {};
  const auto parameter = [&](const char* name) { return context.GetParameterValue(name); };
  const bool switching = EqualsIgnoringCase(context.GetRunWizardName(), kPartnerSwitchWizard);
  const std::string converting = parameter("_convertDeviceToHA");
  const std::string deviceId = EqualsIgnoringCase(converting, "1") ? parameter("localDeviceId") : parameter("_deviceID");
  std::string localAlias = parameter(switching ? "_deviceTargetAlias" : "TargetAlias");
  std::string partnerTarget = parameter("TargetNameSeconNode");
  if (switching && partnerTarget.empty()) partnerTarget = parameter("replicationTargetName");
  const std::string hostName = parameter(IWizardExecutionContext::kCurrentHostName);
  const HostID local(hostName.empty() ? parameter(IWizardExecutionContext::kCurrentHostIP) : hostName,
                     parameter(IWizardExecutionContext::kCurrentHostPort));
  const std::string localTarget = parameter("_synchSourceTarget");
  const std::string partnerHost = parameter("partnerHostName");

  std::string resolvedHost = partnerHost;
  GetLogManager().LogInfo("Configure ACLs for local node \"%s\", and partner node \"%s\"", local.GetShortText().c_str(),
                          partnerHost.c_str());
  std::map<std::string, std::string> partners{{partnerHost, partnerTarget}};
  CollectSyncPartners collect(&local, deviceId, &partners);
  {
    ReplicationRulesWait wait(GetLocalizationManager().GetText("IDS_MSG_PLEASE_WAIT"), [&collect] { collect.Cancel(); });
    wait.AddDelegate([&] { ResolvePartnerHost(partnerHost, resolvedHost); }, GetLocalizationManager().GetText("IDS_RESOLVING_PARTNER_HOST"));
    wait.AddDelegate([&] { collect(); }, GetLocalizationManager().GetText("IDS_RETRIEVING_PARTNERS_INFORMATION"));
    wait.DoModal();
  }

  if (const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(local); connection.Get() != nullptr) {
    const SharedPtr<Target> target = connection->FindTarget(localTarget);
    if (target.Get() != nullptr) {
      if (localAlias.empty()) localAlias = target->GetAlias();
      if (switching) controller->RemovePartnerConnectionRule(connection, target);
    }
    RemoveRulesNamed(*controller, local, 0, localAlias + kRuleSuffix);
    std::vector<std::string> sources;
    for (const auto& [host, target] : partners) sources.push_back(target);
    // Added on the main connection, which the console then reads again.
    if (!controller->AddACLRule(local, PartnerConnectionRule(localAlias + kRuleSuffix, localTarget, sources))) {
      GetLogManager().LogError(0, "Adding ACL has failed for local node %s", local.GetText().c_str());
      return {};
    }
  }

  for (const auto& [host, target] : partners) {
    Credentials credentials;
    if (host != resolvedHost) {
      if (!OneTimeCredentials(*controller, local, deviceId, target, credentials)) return {};
    } else {
      credentials = {parameter("partnerUserName"), parameter("partnerPassword")};
    }
    std::vector<std::string> sources{localTarget};
    for (const auto& [otherHost, otherTarget] : partners) {
      if (!EqualsIgnoringCase(otherTarget, target)) sources.push_back(otherTarget);
    }
    if (!ConfigurePartner(*controller, PartnerServer(host), target, credentials, parameter("replicationTargetAlias"),
                          sources)) {
      return {};
    }
  }
  return WizardStepResult::Success(switching && converting.empty() ? -3 : 0);
}

}  // namespace GenericPluginExtensions::HA
