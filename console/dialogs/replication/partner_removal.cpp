// Removal of partners: the selected partners and every partner that is down go in one
// "cmdRemovePartner" after the user's answers, then the access rules that admit the remaining
// nodes to each other's targets are written anew on the local server and on each remaining
// partner, and the list shows the next refresh.
#include <algorithm>
#include <string>
#include <vector>

#include "console/controller/console_front_controller.h"
#include "console/controller/operations/partners/partner_connection_rules.h"
#include "console/dialogs/replication/control_list_record.h"
#include "console/dialogs/replication/mirror_wizard_nodes.h"
#include "console/dialogs/replication/partner_refresh.h"
#include "console/dialogs/replication/partner_state_texts.h"
#include "console/dialogs/replication/replication_list_ctrl.h"
#include "console/dialogs/replication/replication_manager_dialog.h"
#include "console/model/acl_rule.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"
#include "console/model/device.h"
#include "console/model/target.h"
#include "console/services/localization/localization_manager.h"
#include "console/services/notifications/notification_manager.h"
#include "control_client/facade/facade.h"
#include "control_client/facade/facade_commands.h"
#include "control_client/response.h"
#include "foundation/text/text_lists.h"
#include "foundation/values/text_compare.h"
#include "platform/os/sync.h"

namespace {

bool IsAmong(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& each : names) {
    if (EqualsIgnoringCase(each, name)) return true;
  }
  return false;
}

}  // namespace

std::vector<HostID> ReplicationManagerDialog::PartnerServers(const std::string& nodeId) const {
  // The partner's host name, then the addresses the local server reaches it on, then those its
  // control service reports: its name may be one that does not resolve here, and its own list
  // may hold addresses of networks this console is not on.
  std::vector<std::string> addresses{nodes_.GetHostName(nodeId)};
  for (const char* kind : {"heartbeat_channels", "sync_channels"}) {
    const SharedPtr<std::vector<channel_info>> channels = nodes_.GetNodeChannels(nodeId, kind);
    if (channels.Get() == nullptr) continue;
    for (const channel_info& channel : *channels) addresses.push_back(channel.ip);
  }
  SplitString(nodes_.GetControlInterfaces(nodeId), addresses, ";");
  std::vector<HostID> servers;
  for (const NodeControlServer& each : NodeControlServers(addresses, nodes_.GetControlPort(nodeId))) {
    servers.push_back(each.server);
  }
  return servers;
}

void ReplicationManagerDialog::RemoveSelectedPartners() {
  const LocalizationManager& texts = GetLocalizationManager();
  NotificationManager& notifications = GetNotificationManager();
  if (notifications.AskYesNo("", texts.GetText("IDS_MSG_DELETE_SELECTED_PARTNER_NODES"), this) != ui::id::kYes) return;
  std::string removal, details;
  const std::vector<int> selected = list_->GetSelectedRows();
  for (int row = 0; row < list_->GetRowCount(); ++row) {
    const ControlListRecord* record = list_->RecordAt(row);
    if (record == nullptr || record->IsPlaceholder()) continue;
    if (std::find(selected.begin(), selected.end(), row) != selected.end()) {
      removal += record->GetText(0) + ";";
      continue;
    }
    const SharedPtr<NodeProperties> properties = GetRecordProperties(record);
    if (properties.Get() == nullptr || !IsPartnerDown((*properties)["is_exist_sync_valid_connection"])) continue;
    removal += (*properties)["target_name"] + ";";
    details += (details.empty() ? "" : "\n") + (*properties)["target_name"];
  }
  if (!removal.empty()) removal.pop_back();
  if (removal.empty() || device_.Get() == nullptr) return;
  if (!details.empty() &&
      notifications.AskYesNoEx("", texts.GetText("IDS_MSG_DELETE_OFFLINE_PARTNER_NODES"), details, this) != ui::id::kYes) {
    return;
  }
  // The wait at the end is for a refresh shown after the removal, not one shown before it.
  refresh_->refreshed().Reset();
  CLVResponse reply;
  reply.SetResultKey("RemovePartner");
  const int sent = LumivaneFacade::RemovePartner(server_, &reply, device_->GetDeviceId(), removal, 0);
  if (sent == LumivaneFacade::kResponseFailed) {
    // The server is gone: no refresh will come to wait for.
    if (ConsoleFrontController* controller = GetFrontController()) controller->OnHostLoseConnection(server_, true, 0);
    return;
  }
  // The rules change only once the server took the removal whole.
  if (reply.IsOK() && reply.IsSucceeded()) {
    UpdatePartnerAccessRules(removal);
  } else {
    notifications.ShowError("", reply.GetDescription(), this);
    return;
  }
  WaitForRefresh();
}

void ReplicationManagerDialog::UpdatePartnerAccessRules(const std::string& removed) {
  ConsoleFrontController* controller = GetFrontController();
  if (controller == nullptr || device_.Get() == nullptr) return;
  std::vector<std::string> gone;
  SplitString(removed, gone, ";");
  // What the rewrite needs of the partners, taken now: a refusal it shows runs the window's
  // messages, and a refresh shown then rebuilds the model and the partner table.
  struct Remaining {
    std::string target;
    std::vector<HostID> servers;
  };
  std::vector<Remaining> partners;
  std::vector<std::string> remaining;
  for (const auto& [id, target] : partnerTargets_) {
    if (IsAmong(gone, target)) continue;
    remaining.push_back(target);
    partners.push_back({target, PartnerServers(id)});
  }
  const SharedPtr<Device> device = device_;
  // The local node's own target: the device information names the partners' targets only.
  const std::string localTarget = device->GetTargetName();

  if (const SharedPtr<Connection> connection = GetConnectionsStorage().FindConnection(server_); connection.Get() != nullptr) {
    if (const SharedPtr<Target> target = connection->FindTarget(localTarget); target.Get() != nullptr) {
      ReplaceRulesNamed(*controller, server_, 0,
                        PartnerConnectionRule(target->GetAlias() + kPartnerRuleSuffix, target->GetName(), remaining));
    }
  }

  std::vector<std::string> sources{localTarget};
  sources.insert(sources.end(), remaining.begin(), remaining.end());
  for (const Remaining& partner : partners) {
    PartnerCredentials credentials;
    if (!GetPartnerOneTimeCredentials(*controller, server_, device->GetDeviceId(), partner.target, credentials)) {
      continue;
    }
    // A partner that cannot be reached keeps its old rule; the others are still written.
    WritePartnerRule(*controller, partner.servers, partner.target, credentials, "", sources);
  }
}
