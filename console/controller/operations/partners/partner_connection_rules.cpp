/*
 * Puts an allow rule for a mirror partner's target on the server that holds it, replacing earlier
 * rules of the same name. GetPartnerOneTimeCredentials first obtains a login through the local
 * server; WritePartnerRule then walks the given servers, logs in on a channel of its own and
 * writes the rule on the first one that accepts. ReplaceRulesNamed does the exchange on that same
 * channel, so the channel has to stay open until it returns.
 */
#include "console/controller/operations/partners/partner_connection_rules.h"

#include "console/controller/console_front_controller.h"
#include "console/model/acl_rule.h"
#include "console/model/acl_rules.h"
#include "console/model/target.h"
#include "console/services/log_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/facade/socket_service_handle_holder.h"
#include "control_client/response.h"
#include "foundation/values/text_compare.h"

ACLRule PartnerConnectionRule(const std::string& name, const std::string& destination,
                              const std::vector<std::string>& sources) {
  // One destination and one entry per source; an empty `sources` gives a rule without sources.
  ACLRule rule(name, ACLRule::kAllow);
  rule.GetDestinations()->push_back(SharedPtr<ACLRuleDescriptorTO>(new ACLRuleDescriptorTO(0, destination)));
  for (const std::string& source : sources) {
    rule.GetSources()->push_back(SharedPtr<ACLRuleDescriptorFROM>(new ACLRuleDescriptorFROM(source)));
  }
  return rule;
}

bool ReplaceRulesNamed(ConsoleFrontController& controller, const HostID& server, unsigned channel,
                       const ACLRule& rule) {
  ACLRules listed;
  controller.LoadACL(server, listed, channel);
  // Collected before the new rule is added: that rule bears the same name and would otherwise be
  // removed again below.
  std::vector<SharedPtr<ACLRule>> old;
  for (int i = 0; i < listed.GetCount(); ++i) {
    const SharedPtr<ACLRule> each = listed.GetRule(i);
    if (EqualsIgnoringCase(each->GetName(), rule.GetName())) old.push_back(each);
  }
  const bool added = channel == 0 ? controller.AddACLRule(server, rule)
                                  : controller.AddACLRuleOnChannel(server, rule, channel);
  // The old rules are still in place at this point, so a failed addition leaves the server's
  // access as it was.
  if (!added) {
    GetLogManager().LogError(0, "Adding ACL has failed for %s", server.GetText().c_str());
    return false;
  }
  for (const SharedPtr<ACLRule>& each : old) {
    // A failed removal is only logged. The new rule is already there, so the result stays true and
    // an old rule may remain beside it.
    if (!controller.RemoveACLRule(server, each, channel)) {
      GetLogManager().LogError(0, "Removing ACL has faled for %s", server.GetText().c_str());
    }
  }
  return true;
}

bool GetPartnerOneTimeCredentials(ConsoleFrontController& controller, const HostID& local,
                                  const std::string& deviceId, const std::string& partnerTarget,
                                  PartnerCredentials& credentials) {
  CLVResponse reply;
  // A refusal comes as the request's own field, which then becomes the reply's description.
  reply.SetResultKey("GetOneTimeAuthToPartner");
  const int sent = LumivaneFacade::GetOneTimeAuthToPartner(local, &reply, deviceId, partnerTarget);
  // Only a transport failure marks the host as lost; a refusal is just logged.
  if (sent == LumivaneFacade::kResponseFailed) controller.OnHostLoseConnection(local, true, 0);
  // A reply that arrived and is OK still counts as a refusal when its description contains
  // "Failed:".
  if (sent != 0 || !reply.IsOK() || reply.GetDescription().find("Failed:") != std::string::npos) {
    GetLogManager().LogError(static_cast<uint32_t>(reply.GetCode()), "Failed to get one time auth for %s: %s",
                             partnerTarget.c_str(), reply.GetDescription().c_str());
    return false;
  }
  credentials = {reply.GetParam("login"), reply.GetParam("password")};
  return true;
}

bool LogInPartnerChannel(const HostID& server, const PartnerCredentials& credentials,
                         LumivaneFacade::SocketServiceHandleHolder& holder, unsigned& channel) {
  CLVResponse opened;
  if (LumivaneFacade::OpenChannel(server, &opened, &channel) != 0) {
    GetLogManager().LogError(static_cast<uint32_t>(opened.GetCode()), "Can't connect to partner host %s: %s",
                             server.GetText().c_str(), opened.GetDescription().c_str());
    return false;
  }
  // Handed over before the login, so the holder has the channel on the failing path too.
  holder.Set(server, channel);
  CLVResponse logged;
  const int sent = credentials.chap ? LumivaneFacade::LoginChap(server, &logged, credentials.login, credentials.password,
                                                                 "", "", false, channel)
                                    : LumivaneFacade::Login(server, &logged, credentials.login, credentials.password, channel);
  if (sent != 0 || !logged.IsOK()) {
    GetLogManager().LogError(static_cast<uint32_t>(logged.GetCode()), "Can't login to partner node %s: %s",
                             server.GetText().c_str(), logged.GetDescription().c_str());
    return false;
  }
  return true;
}

bool WritePartnerRule(ConsoleFrontController& controller, const std::vector<HostID>& servers,
                      const std::string& partnerTarget, const PartnerCredentials& credentials,
                      const std::string& fallbackAlias, const std::vector<std::string>& sources) {
  for (const HostID& server : servers) {
    // Each server gets its own holder, which lives to the end of the pass. The return below
    // evaluates its call first, so the holder outlasts the writing of the rule.
    LumivaneFacade::SocketServiceHandleHolder holder;
    unsigned channel = 0;
    // Only a failed connection or login moves on to the next server. If A refuses and B accepts,
    // the rule goes to B and a third server is not contacted, even when writing on B fails.
    if (!LogInPartnerChannel(server, credentials, holder, channel)) continue;
    const std::vector<SharedPtr<Target>> targets = controller.GetTargets(server, channel, partnerTarget);
    // The alias the partner itself lists wins, so the rule's name follows the partner's target;
    // the fallback serves when no target comes back.
    const std::string alias = !targets.empty() ? targets.front()->GetAlias() : fallbackAlias;
    return ReplaceRulesNamed(controller, server, channel,
                             PartnerConnectionRule(alias + kPartnerRuleSuffix, partnerTarget, sources));
  }
  // Reached when no server accepted the login or the list was empty.
  return false;
}
