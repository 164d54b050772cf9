// The mirror wizard's two worker steps: a reachable control address of every partner, and the
// channels between the nodes, each run behind a wait dialog on the copy of the node model that
// the flow took when it paused the refresh.
#include "console/controller/devices/wizard_add_device_settings.h"
#include "console/controller/wait_dialogs/generic_wait_dlg.h"
#include "console/dialogs/replication/mirror_wizard_nodes.h"
#include "console/dialogs/replication/replication_manager_dialog.h"
#include "console/services/localization/localization_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/socket_service_handle_holder.h"
#include "control_client/response.h"
#include "foundation/text/text_lists.h"
#include "foundation/values/text_compare.h"

namespace {

// Reaches partner `id` at the first of its control services that opens a channel, kept in
// `reachedAt`; false (and no entry) when none opens.
bool ReachPartner(MirrorWizardNodes& model, const std::string& id) {
  model.reachedAt.erase(id);
  std::vector<std::string> addresses;
  SplitString(model.nodes.GetControlInterfaces(id), addresses, ";");
  for (const NodeControlServer& candidate : NodeControlServers(addresses, model.nodes.GetControlPort(id))) {
    CLVResponse greeting;
    unsigned channel = 0;
    if (LumivaneFacade::OpenChannel(candidate.server, &greeting, &channel) != 0) continue;
    // The channel only proves the address: it is logged off when this attempt ends.
    LumivaneFacade::SocketServiceHandleHolder attempt;
    attempt.Set(candidate.server, channel);
    model.reachedAt[id] = candidate;
    return true;
  }
  return false;
}

}  // namespace

void ReachPartners(MirrorWizardNodes& model) {
  for (const auto& [id, target] : model.partnerTargets) {
    if (!EqualsIgnoringCase(id, model.localNodeId)) ReachPartner(model, id);
  }
}

bool FindPartnerControlInterfaces(MirrorWizardNodes& model, WizardAddDeviceSettings& settings, std::string& error) {
  for (const auto& [id, target] : model.partnerTargets) {
    if (EqualsIgnoringCase(id, model.localNodeId)) continue;
    if (!ReachPartner(model, id)) {
      error = GetLocalizationManager().GetText("IDS_ERR_MSG_FAILED_RECEIVE_PARTNER_CONTROL_INTERFACES");
      return false;
    }
    const NodeControlServer& reached = model.reachedAt.at(id);
    settings.SetParameter("partnerNode" + id + "ControlInterface", reached.address);
    if (reached.port != "3261") settings.SetParameter("partnerNode" + id + "ControlPort", reached.port);
  }
  return true;
}

bool ReplicationManagerDialog::ResolvePartnerControlInterfaces(const SharedPtr<WizardAddDeviceSettings>& settings,
                                                               std::string& error) {
  if (wizardNodes_ == nullptr || settings.Get() == nullptr) return false;
  bool resolved = false;
  MirrorWizardNodes& model = *wizardNodes_;
  GenericWaitDlg wait(GetLocalizationManager().GetText("IDS_MSG_PLEASE_WAIT"), this);
  wait.AddDelegate([&] { resolved = FindPartnerControlInterfaces(model, *settings, error); }, "");
  wait.DoModal();
  return resolved;
}

WDResult ReplicationManagerDialog::CollectNodeChannelsStep(std::string& synchronous, std::string& asynchronous,
                                                           std::string& heartbeat) {
  if (wizardNodes_ == nullptr) return WDResult{0, ""};
  // The partners first: the addresses the console reaches them at name the nodes in the channels.
  ReachPartners(*wizardNodes_);
  CollectNodeChannels(*wizardNodes_, synchronous, asynchronous, heartbeat);
  return WDResult{0, ""};
}
