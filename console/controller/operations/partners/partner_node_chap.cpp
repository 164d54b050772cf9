// The CHAP settings of a mirrored device's partner node: one-time credentials from the device's
// own server, a login on a numbered channel of the partner with them, the partner's device of
// the partner target, and "setHANodeCHAP" to it. Neither reports a lost connection or shows
// anything: the error text is the only report.
#include <string>

#include "console/controller/console_front_controller.h"
#include "console/model/device.h"
#include "console/model/permission.h"
#include "console/services/localization/localization_manager.h"
#include "control_client/command_builder.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/facade/socket_service_handle_holder.h"
#include "control_client/response.h"

namespace {

std::string PartnerInformationError() {
  return GetLocalizationManager().GetText("IDS_ERR_MSG_UNABLE_TO_GET_PARTNER_INFORMATION");
}

// A login on a numbered channel of the partner with the one-time credentials the device's server
// hands out for it; the holder logs the channel off when the operation ends. Credentials the
// server refused end it with the server's description in `error`, never with a login without
// credentials (an accepted reply that names no login gives none either); every other failure
// with the partner-information text.
bool LogInToPartner(const HostID& server, const Device& device, const std::string& partnerTarget,
                    const HostID& partner, LumivaneFacade::SocketServiceHandleHolder& holder,
                    unsigned& channel, std::string& error) {
  const auto failed = [&error](const std::string& why) {
    error = why.empty() ? PartnerInformationError() : why;
    return false;
  };
  CLVResponse auth;
  if (LumivaneFacade::GetOneTimeAuthToPartner(server, &auth, device.GetDeviceId(), partnerTarget) != 0) {
    return failed({});
  }
  if (!auth.IsSucceeded() || !auth.IsOK()) return failed(auth.GetDescription());
  if (auth.GetParam("login").empty()) return failed({});
  CLVResponse opened;
  if (LumivaneFacade::OpenChannel(partner, &opened, &channel) != 0) return failed({});
  CLVResponse logged;
  if (LumivaneFacade::Login(partner, &logged, auth.GetParam("login"), auth.GetParam("password"), channel) != 0 ||
      !logged.IsSucceeded() || !logged.IsOK()) {
    return failed({});
  }
  holder.Set(partner, channel);
  return true;
}

// The partner's device that its target `partnerTarget` exports (the target name compared
// exactly), on the logged-in channel; empty when it has none.
std::string PartnerDeviceId(ConsoleFrontController& controller, const HostID& partner, unsigned channel,
                            const std::string& partnerTarget) {
  for (const SharedPtr<Device>& candidate : controller.GetDevices(partner, channel, "")) {
    if (candidate->GetTargetName() == partnerTarget) return candidate->GetDeviceId();
  }
  return {};
}

// "None", "Chap" or "MutualChap" after a permission's CHAP type; empty for another value.
std::string ChapTypeText(int type) {
  switch (type) {
    case Permission::kTypeNone: return "None";
    case Permission::kTypeChap: return "Chap";
    case Permission::kTypeMutualChap: return "MutualChap";
    default: return {};
  }
}

}  // namespace

bool ConsoleFrontController::SendPartnerNodeChap(const HostID& server, const SharedPtr<Device>& device,
                                                 const std::string& partnerTarget, const HostID& partner,
                                                 std::string& error, const PartnerChapValues& values,
                                                 bool namePartnerTarget) {
  LumivaneFacade::SocketServiceHandleHolder holder;
  unsigned channel = 0;
  if (device.Get() == nullptr) {
    error = PartnerInformationError();
    return false;
  }
  if (!LogInToPartner(server, *device, partnerTarget, partner, holder, channel, error)) return false;
  // Setting and clearing find the same device: the one the partner target exports (a
  // device-name filter equal to the target's name would miss every device named otherwise, and
  // the undo of a setting with it).
  const std::string partnerDeviceId = PartnerDeviceId(*this, partner, channel, partnerTarget);
  if (partnerDeviceId.empty()) {
    error = PartnerInformationError();
    return false;
  }
  LVCommandBuilder command("setHANodeCHAP");
  for (const auto& [name, value] : values) command.AddParam(name, value);
  command.AddParam("deviceID", partnerDeviceId);
  if (namePartnerTarget) command.AddParam("partnerTargetName", device->GetTargetName());
  CLVResponse reply;
  // The partner's answer is its own: a delivered command that it refused is a failure too, also
  // when the refusal is only the answer of its mirror plug-in's handler under a status of OK.
  reply.SetResultKey("AuthChapChange");
  if (LumivaneFacade::SendCommandOnChannel(partner, &reply, command.GetXml(), channel) != 0 || !reply.IsOK() ||
      !reply.IsSucceeded()) {
    error = PartnerInformationError();
    return false;
  }
  return true;
}

bool ConsoleFrontController::SetPartnerNodeChap(const HostID& server, const SharedPtr<Device>& device,
                                                const std::string& partnerTarget, const HostID& partner,
                                                std::string& error, const Permission& permission) {
  const int type = permission.GetAuthenticationType();
  const ICHAPParameters& chap = permission.GetCHAPParameters();
  PartnerChapValues values;
  // The login is the request's own value on the line, so it goes even empty.
  values.emplace_back("login", type != Permission::kTypeNone ? chap.GetLocalName() : std::string());
  if (type != Permission::kTypeNone) values.emplace_back("password", chap.GetLocalSecret());
  if (type == Permission::kTypeMutualChap) {
    values.emplace_back("mutualChapName", chap.GetPeerName());
    values.emplace_back("mutualChapSecret", chap.GetPeerSecret());
  }
  values.emplace_back("type", ChapTypeText(type));
  return SendPartnerNodeChap(server, device, partnerTarget, partner, error, values, true);
}

bool ConsoleFrontController::ClearPartnerNodeChap(const HostID& server, const SharedPtr<Device>& device,
                                                  const std::string& partnerTarget, const HostID& partner,
                                                  std::string& error) {
  return SendPartnerNodeChap(server, device, partnerTarget, partner, error,
                             {{"login", ""}, {"password", ""}, {"mutualChapName", ""}, {"mutualChapSecret", ""},
                              {"type", "None"}},
                             false);
}
