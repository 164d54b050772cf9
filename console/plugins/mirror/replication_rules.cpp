#include "console/plugins/mirror/replication_rules.h"

#include <functional>
#include <map>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/operations/partners/collect_sync_partners.h"
#include "console/controller/operations/partners/partner_connection_rules.h"
#include "console/controller/operations/partners/partner_nodes.h"
#include "console/controller/operations/wizard_execution_context.h"
#include "console/controller/wait_dialogs/generic_wait_dlg.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/target.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/log_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "foundation/text/text_lists.h"
#include "foundation/values/host_id/host_id.h"
#include "foundation/values/text_compare.h"
#include "platform/os/net.h"

namespace GenericPluginExtensions::HA {
namespace {

constexpr char kPartnerSwitchWizard[] = "WzHA_SWITCH_PARTNER";
// The partner page's login kind that logs in with CHAP.
constexpr char kChapLogin[] = "2";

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

// The wizard stays on its page when a rule is not written: the page itself would not say why.
// A local server that was lost has been reported as lost already.
WizardStepResult RuleNotWritten(const HostID& local, const std::string& where) {
  if (LumivaneFacade::IsConnected(local)) {
    GetNotificationManager().ShowError(
        "", GetLocalizationManager().FormatText("IDS_MSG_ERR_PARTNER_RULE_NOT_WRITTEN", where), nullptr);
  }
  return {};
}

// The nodes the device had when the wizard started, each with its target, by the name the
// wizard's node lists know it by ("_nodes", "_nodesTarget"): the address the console reached it
// at. The partners the server reports name their machine's host name, which on one machine is
// every node's and reaches none of them; a partner whose target is here keeps this entry.
void AddKnownNodes(const IWizardExecutionContext& context, const std::string& localTarget,
                   std::map<std::string, std::string>& partners) {
  std::vector<std::string> hosts, targets;
  SplitString(context.GetParameterValue("_nodes"), hosts, ";");
  SplitString(context.GetParameterValue("_nodesTarget"), targets, ";");
  if (targets.size() != hosts.size()) return;
  for (size_t k = 0; k < hosts.size(); ++k) {
    if (hosts[k].empty() || targets[k].empty() || EqualsIgnoringCase(targets[k], localTarget)) continue;
    partners.emplace(hosts[k], targets[k]);
  }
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
  // The server as the console knows it: its address names it, whatever host name it reports
  // (nodes on one machine all report that machine's).
  const HostID local = GetCurrentHost(context);
  const std::string localTarget = parameter("_synchSourceTarget");
  const std::string partnerHost = parameter("partnerHostName");

  std::string resolvedHost = partnerHost;
  GetLogManager().LogInfo("Configure ACLs for local node \"%s\", and partner node \"%s\"", local.GetShortText().c_str(),
                          partnerHost.c_str());
  std::map<std::string, std::string> partners{{partnerHost, partnerTarget}};
  AddKnownNodes(context, localTarget, partners);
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
    std::vector<std::string> sources;
    for (const auto& [host, target] : partners) sources.push_back(target);
    // On the main connection, which the console then reads again.
    if (!ReplaceRulesNamed(*controller, local, 0,
                           PartnerConnectionRule(localAlias + kPartnerRuleSuffix, localTarget, sources))) {
      return RuleNotWritten(local, local.GetShortText());
    }
  }

  for (const auto& [host, target] : partners) {
    PartnerCredentials credentials;
    if (host != resolvedHost) {
      if (!GetPartnerOneTimeCredentials(*controller, local, deviceId, target, credentials)) {
        return RuleNotWritten(local, host);
      }
    } else {
      // The login the wizard's partner page took, with the kind it chose.
      credentials = parameter("partnerAuthType") == kChapLogin
                        ? PartnerCredentials{parameter("partnerChapName"), parameter("partnerChapSecret"), true}
                        : PartnerCredentials{parameter("partnerUserName"), parameter("partnerPassword"), false};
    }
    std::vector<std::string> sources{localTarget};
    for (const auto& [otherHost, otherTarget] : partners) {
      if (!EqualsIgnoringCase(otherTarget, target)) sources.push_back(otherTarget);
    }
    if (!WritePartnerRule(*controller, {PartnerServer(host)}, target, credentials, parameter("replicationTargetAlias"),
                          sources)) {
      return RuleNotWritten(local, host);
    }
  }
  return WizardStepResult::Success(switching && converting.empty() ? -3 : 0);
}

}  // namespace GenericPluginExtensions::HA
