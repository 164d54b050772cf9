/*
 * Polls the server for a device's partners and merges those with a valid synchronisation
 * connection into the caller's map, until one reply holds nothing but qualified nodes. An
 * unreachable server, a cancel or the last attempt also ends the loop. Callers learn the outcome
 * from the map alone.
 */
#include "console/controller/operations/partners/collect_sync_partners.h"

#include <optional>
#include <set>
#include <vector>

#include "console/controller/operations/partners/partner_nodes.h"
#include "console/services/log_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/values/text_compare.h"
#include "platform/os/clock.h"

std::string CollectSyncPartners::HostHolding(const std::string& target) const {
  for (const auto& [host, held] : *partners_) {
    if (EqualsIgnoringCase(held, target)) return host;
  }
  return {};
}

void CollectSyncPartners::operator()() {
  CLVResponse reply;
  // With 40 attempts there are 39 pauses, 29.25 seconds of sleep at most plus the requests
  // themselves. A cancel during a pause takes effect when the pause is over.
  for (int attempt = 0; attempt < kAttempts && !cancelled_; ++attempt) {
    reply.SetResultKey("xml");
    std::optional<std::vector<PartnerNode>> partners;
    const int sent = LumivaneFacade::GetDeviceInfoInXML(*server_, &reply, deviceId_, 0);
    if (sent == LumivaneFacade::kResponseFailed) {
      GetLogManager().LogError(0, "GetDeviceInfoInXML could not reach %s", server_->GetShortText().c_str());
      return;
    }
    if (sent == 0) partners = ReadPartnerNodes(reply.GetXmlText());
    if (partners) {
      std::set<std::string> qualified;
      for (const PartnerNode& node : *partners) {
        if (!node.syncValid) continue;
        // Counted before the skip below: a partner kept under another host name is still covered,
        // and leaving it out would keep the sets unequal.
        qualified.insert(node.hostName);
        if (const std::string known = HostHolding(node.targetName); !known.empty() && known != node.hostName) continue;
        (*partners_)[node.hostName] = node.targetName;
        GetLogManager().LogInfo("Partner node \"%s\" added for ACL configuration", node.hostName.c_str());
      }
      // Every node of this reply qualified (two nodes naming one host count as that host).
      std::set<std::string> listed;
      for (const PartnerNode& node : *partners) listed.insert(node.hostName);
      // With nodes A and B of which only A is valid, {A} differs from {A, B} and the loop goes on.
      // A readable reply without nodes compares two empty sets and ends the step.
      if (qualified == listed) return;
    }
    GetLogManager().LogError(0, "No sync connection. Retry GetDeviceInfoInXML %d", attempt);
    if (attempt + 1 < kAttempts) os::Sleep(kPauseMs);
  }
}
