#include "console/pages/storage/target/initiator_ban.h"

#include "console/controller/console_front_controller.h"
#include "console/model/acl_rule.h"
#include "console/model/acl_rule_descriptors.h"
#include "console/model/target.h"
#include "console/pages/storage/initiator_icon.h"
#include "console/services/log_manager.h"
#include "control_client/connection/sockets_storage.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"

bool BanInitiatorOnTarget(ConsoleFrontController& controller, const HostID& server, const Target& target,
                          const std::string& initiator) {
  // A partner node's session carries the mirror: a deny rule would cut the mirror's link.
  if (IsMirrorPartnerOf(target, initiator)) {
    GetLogManager().LogInfo("BanInitiator>>the mirror partner '%s' is not banned", initiator.c_str());
    return false;
  }
  ACLRule rule(kBanRuleName, ACLRule::kDeny);
  rule.GetSources()->push_back(
      SharedPtr<ACLRuleDescriptorFROM>(new ACLRuleDescriptorFROM(ACLRuleDescriptorFROM::kIqn, initiator)));
  rule.GetDestinations()->push_back(SharedPtr<ACLRuleDescriptorTO>(new ACLRuleDescriptorTO(0, target.GetName())));
  controller.AddACLRule(server, rule);
  CLVResponse reply;
  // A command refused unsent (a name its line cannot carry) leaves the server connected; the
  // rule's refusal has told why.
  const int sent = LumivaneFacade::DisconnectInitiator(server, &reply, target.GetTargetId(), initiator);
  if (sent != 0 && sent != CLVSocketsStorage::kCommandRefused) {
    controller.OnHostLoseConnection(server, true, 0);
    return false;
  }
  controller.RefreshACL(server);
  controller.RefreshTargetStatistic(server, target);
  return true;
}
