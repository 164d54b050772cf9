#include "console/plugins/mirror/replication_rules.h"

#include <functional>
#include <map>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/operations/partners/collect_sync_partners.h"
#include "console/controller/operations/partners/partner_nodes.h"
#include "console/controller/operations/wizard_execution_context.h"
#include "console/controller/wait_dialogs/generic_wait_dlg.h"
#include "console/model/acl_rules.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/target.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/command_builder.h"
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

// One server (on `channel`, 0 its main connection) and what its rule operations report.
struct RuleServer {
  HostID server;
  unsigned channel = 0;

  // A command the main connection could not carry is the controller's lost connection.
  bool Carried(int sent) const {
    if (sent != LumivaneFacade::kResponseFailed) return true;
    if (channel == 0) {
      if (ConsoleFrontController* controller = GetFrontController()) controller->OnHostLoseConnection(server, true, 0);
    }
    return false;
  }

  // Removes every rule named `name` (case ignored); a refused removal is shown and logged and
  // the others still go.
  void RemoveRulesNamed(const std::string& name) const {
    CLVResponse listed;
    if (!Carried(LumivaneFacade::GetACL(server, &listed, channel)) || !listed.IsOK()) return;
    ACLRules rules;
    rules.LoadRules(listed.GetXmlText());
    for (int i = 0; i < rules.GetCount(); ++i) {
      const SharedPtr<ACLRule> rule = rules.GetRule(i);
      if (!EqualsIgnoringCase(rule->GetName(), name)) continue;
      CLVResponse removed;
      if (!Carried(LumivaneFacade::RemoveACLPolicy(server, &removed, rule->GetId(), channel))) return;
      if (!removed.IsOK() || !removed.IsSucceeded()) {
        GetNotificationManager().ShowErrorEx("", GetLocalizationManager().GetText("IDS_MSG_ERR_ACL_RULE_REMOVING_ERROR"), removed.GetDescription(),
                                             false, nullptr);
        GetLogManager().LogError(0, "Removing ACL has faled for %s", server.GetText().c_str());
      }
    }
  }

  // Adds the allowing rule `name` from `sources` to `destination`; false when it was not added
  // (a refusal is shown).
  bool AddRule(const std::string& name, const std::string& destination, const std::vector<std::string>& sources) const {
    LVCommandBuilder rule("addACLPolicy");
    rule.AddParam("ruleName", name);
    rule.AddParam("position", "-1");
    rule.AddParam("action", "allow");
    rule.GetGroup("destinations")->AddItem(destination);
    for (const std::string& source : sources) rule.GetGroup("sources")->AddItem(source);
    CLVResponse reply;
    if (!Carried(LumivaneFacade::SendCommandOnChannel(server, &reply, rule.GetXml(), channel))) return false;
    if (reply.IsOK() && reply.IsSucceeded()) return true;
    GetNotificationManager().ShowErrorEx("", GetLocalizationManager().GetText("IDS_MSG_ERR_ACL_RULE_ADDING_ERROR"), reply.GetDescription(), false,
                                         nullptr);
    return false;
  }
};

struct Credentials {
  std::string login, password;
};

// One-time credentials of the local server for its partner `partnerTarget`.
bool OneTimeCredentials(const HostID& local, const std::string& deviceId, const std::string& partnerTarget,
                        Credentials& credentials) {
  CLVResponse reply;
  // A refusal comes as the request's own field, which then becomes the reply's description.
  reply.SetResultKey("GetOneTimeAuthToPartner");
  if (LumivaneFacade::GetOneTimeAuthToPartner(local, &reply, deviceId, partnerTarget) != 0 ||
      reply.GetDescription().find("Failed:") != std::string::npos) {
    GetLogManager().LogError(static_cast<uint32_t>(reply.GetCode()), "Failed to get one time auth for %s: %s",
                             partnerTarget.c_str(), reply.GetDescription().c_str());
    return false;
  }
  credentials = {reply.GetParam("login"), reply.GetParam("password")};
  return true;
}

// The partner's rule on its own channel: the old rules of its alias go, then its new rule.
bool ConfigurePartner(const HostID& partner, const std::string& partnerTarget, const Credentials& credentials,
                      const std::string& fallbackAlias, const std::vector<std::string>& sources) {
  LumivaneFacade::SocketServiceHandleHolder holder;
  RuleServer node{partner, 0};
  CLVResponse opened;
  if (LumivaneFacade::OpenChannel(partner, &opened, &node.channel) != 0) {
    GetLogManager().LogError(static_cast<uint32_t>(opened.GetCode()), "Can't connect to partner host %s: %s",
                             partner.GetText().c_str(), opened.GetDescription().c_str());
    return false;
  }
  holder.Set(partner, node.channel);
  CLVResponse logged;
  if (LumivaneFacade::Login(partner, &logged, credentials.login, credentials.password, node.channel) != 0 ||
      !logged.IsOK()) {
    GetLogManager().LogError(static_cast<uint32_t>(logged.GetCode()), "Can't login to partner node %s: %s",
                             partner.GetText().c_str(), logged.GetDescription().c_str());
    return false;
  }
  std::string alias;
  ConsoleFrontController* controller = GetFrontController();
  const std::vector<SharedPtr<Target>> targets =
      controller != nullptr ? controller->GetTargets(partner, node.channel, partnerTarget) : std::vector<SharedPtr<Target>>{};
  if (!targets.empty()) {
    alias = targets.front()->GetAlias();
    node.RemoveRulesNamed(alias + kRuleSuffix);
  }
  if (alias.empty()) alias = fallbackAlias;
  if (node.AddRule(alias + kRuleSuffix, partnerTarget, sources)) return true;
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
      ConsoleFrontController* controller = GetFrontController();
      if (switching && controller != nullptr) controller->RemovePartnerConnectionRule(connection, target);
    }
    const RuleServer localNode{local, 0};
    localNode.RemoveRulesNamed(localAlias + kRuleSuffix);
    std::vector<std::string> sources;
    for (const auto& [host, target] : partners) sources.push_back(target);
    if (!localNode.AddRule(localAlias + kRuleSuffix, localTarget, sources)) {
      GetLogManager().LogError(0, "Adding ACL has failed for local node %s", local.GetText().c_str());
      return {};
    }
    if (ConsoleFrontController* controller = GetFrontController()) controller->RefreshACL(local);
  }

  for (const auto& [host, target] : partners) {
    Credentials credentials;
    if (host != resolvedHost) {
      if (!OneTimeCredentials(local, deviceId, target, credentials)) return {};
    } else {
      credentials = {parameter("partnerUserName"), parameter("partnerPassword")};
    }
    std::vector<std::string> sources{localTarget};
    for (const auto& [otherHost, otherTarget] : partners) {
      if (!EqualsIgnoringCase(otherTarget, target)) sources.push_back(otherTarget);
    }
    if (!ConfigurePartner(PartnerServer(host), target, credentials, parameter("replicationTargetAlias"), sources)) {
      return {};
    }
  }
  return WizardStepResult::Success(switching && converting.empty() ? -3 : 0);
}

}  // namespace GenericPluginExtensions::HA
