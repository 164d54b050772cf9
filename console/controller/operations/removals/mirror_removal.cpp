// The partners' part of a mirrored device's removal: every partner is reached first (a one-time
// login its node hands out, on a channel of its own), so that nothing is removed while one of
// them cannot be; then each partner either drops this server's node, so that it goes on
// serving without it, or removes its own device (and target) of the mirror.
#include <memory>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/operations/partners/device_info_document.h"
#include "console/controller/operations/partners/partner_connection_rules.h"
#include "console/controller/operations/partners/partner_nodes.h"
#include "console/controller/operations/removals/removal_support.h"
#include "console/model/device.h"
#include "console/model/target.h"
#include "console/services/localization/localization_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/facade/socket_service_handle_holder.h"
#include "control_client/response.h"
#include "foundation/text/number_text.h"
#include "foundation/values/text_compare.h"

namespace {

// A partner as the removal reaches it: its target of the mirror and the channel logged in there.
struct ReachedPartner {
  std::string target;
  HostID server;
  unsigned channel = 0;
  std::unique_ptr<LumivaneFacade::SocketServiceHandleHolder> holder;
};

// Where a partner may be reached: its host name, then the addresses of its channels, each on
// the standard control port (its name may not resolve here).
std::vector<HostID> CandidateServers(const DeviceInfoNode& node) {
  std::vector<HostID> servers{PartnerServer(node.Property("host_name"))};
  for (const auto* channels : {&node.heartbeatChannels, &node.syncChannels}) {
    for (const DeviceInfoChannel& channel : *channels) {
      if (!channel.ip.empty()) servers.push_back(PartnerServer(channel.ip));
    }
  }
  return servers;
}

bool Succeeded(int sent, const CLVResponse& reply) { return sent == 0 && reply.IsOK() && reply.IsSucceeded(); }

}  // namespace

bool ConsoleFrontController::RemoveMirrorPartners(const HostID& server, const Device& device, MirrorRemoval scope,
                                                  bool withTargets) {
  const LocalizationManager& texts = GetLocalizationManager();
  CLVResponse info;
  info.SetResultKey("xml");
  if (LumivaneFacade::GetDeviceInfoInXML(server, &info, device.GetDeviceId(), 0) != 0) {
    OnHostLoseConnection(server, true, 0);
    return false;
  }
  const DeviceInfoDocument document = ReadDeviceInfoDocument(info.GetXmlText());
  if (document.form != DeviceInfoDocument::Form::kMirrored) return true;

  std::vector<ReachedPartner> partners;
  for (const DeviceInfoNode& node : document.partners) {
    ReachedPartner partner;
    partner.target = node.Property("target_name");
    PartnerCredentials credentials;
    bool reached = GetPartnerOneTimeCredentials(*this, server, device.GetDeviceId(), partner.target, credentials);
    for (const HostID& candidate : CandidateServers(node)) {
      if (!reached) break;
      partner.holder = std::make_unique<LumivaneFacade::SocketServiceHandleHolder>();
      if (LogInPartnerChannel(candidate, credentials, *partner.holder, partner.channel)) {
        partner.server = candidate;
        break;
      }
      partner.holder.reset();
    }
    if (partner.holder == nullptr) {
      removal_support::ShowRefusal(texts.FormatText("IDS_ERR_MSG_MIRROR_PARTNER_UNREACHABLE", partner.target), info);
      return false;
    }
    partners.push_back(std::move(partner));
  }

  for (const ReachedPartner& partner : partners) {
    // The partner's device of the mirror: the one on the partner's target.
    SharedPtr<Device> own;
    for (const SharedPtr<Device>& each : GetDevices(partner.server, partner.channel, "")) {
      if (EqualsIgnoringCase(each->GetTargetName(), partner.target)) own = each;
    }
    CLVResponse reply;
    bool done = own.Get() != nullptr;
    if (done && scope == MirrorRemoval::kThisServer) {
      done = Succeeded(LumivaneFacade::RemovePartner(partner.server, &reply, own->GetDeviceId(), device.GetTargetName(),
                                                     partner.channel),
                       reply);
    } else if (done) {
      const std::vector<SharedPtr<Target>> targets = GetTargets(partner.server, partner.channel, partner.target);
      const std::string targetId = targets.empty() ? std::string() : targets.front()->GetTargetId();
      if (!targetId.empty()) {
        LumivaneFacade::RemoveDeviceFromTarget(partner.server, &reply, targetId, own->GetDeviceName(), partner.channel);
      }
      done = Succeeded(LumivaneFacade::SendCommandOnChannel(partner.server, &reply,
                                                            removal_support::RemoveCommand(own->GetDeviceId(), true),
                                                            partner.channel),
                       reply);
      if (done && withTargets && !targetId.empty()) {
        CLVResponse removed;
        LumivaneFacade::SendCommandOnChannel(partner.server, &removed, removal_support::RemoveCommand(targetId, true),
                                             partner.channel);
      }
    }
    if (!done) {
      removal_support::ShowRefusal(texts.FormatText("IDS_ERR_MSG_MIRROR_PARTNER_REFUSED", partner.target), reply);
      return false;
    }
  }
  return true;
}
