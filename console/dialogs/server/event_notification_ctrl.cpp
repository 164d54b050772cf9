#include "console/dialogs/server/event_notification_ctrl.h"

#include "console/backup/model/backup_server.h"
#include "console/controller/snapin_item.h"
#include "console/model/events/rules/server_event_rule_action.h"
#include "console/model/events/rules/server_event_rule_action_plugin.h"
#include "console/model/events/rules/server_event_rule_descriptor.h"

namespace {

// The rows of the e-mail group and the plug-in's property each shows ("recepient" is the
// property's own spelling).
constexpr struct {
  int row;
  const char* property;
} kMailRows[] = {{4, "recepient"}, {5, "mailFrom"}, {6, "smtpHost"}, {7, "smtpPort"}};

}  // namespace

void EventNotificationCtrl::AddLayout() {
  AddGroup("IDS_STORAGE_SERVER_CFG_PAGE_EVENT_TYPE", true);
  AddProperty(2, "IDS_STORAGE_SERVER_CFG_PAGE_SEND_EVENTS", "", true);
  AddProperty(3, "IDS_STORAGE_SERVER_CFG_PAGE_SEND_ERRORS", "", true);
  AddGroup("IDS_STORAGE_SERVER_CFG_PAGE_EVENT_EMAIL_PARAMETERS", true);
  AddProperty(4, "IDS_STORAGE_SERVER_CFG_PAGE_EVENT_EMAIL_SEND_TO", "", true);
  AddProperty(5, "IDS_STORAGE_SERVER_CFG_PAGE_EVENT_EMAIL_SEND_FROM", "", true);
  AddProperty(6, "IDS_STORAGE_SERVER_CFG_PAGE_EVENT_EMAIL_MAIL_SERVER", "", true);
  AddProperty(7, "IDS_STORAGE_SERVER_CFG_PAGE_EVENT_EMAIL_SERVER_PORT", "", true);
}

void EventNotificationCtrl::Fill(const SnapinItem& serverItem) {
  SetPropertyValue(2, kReported);
  SetPropertyValue(3, kReported);
  const SharedPtr<BackupServer>& server = serverItem.GetBackupServer();
  if (server.Get() == nullptr || server->GetState() != BackupServer::kStateConnected) return;
  const SharedPtr<ServerEventRuleDescriptor> rule = server->GetEventRuleDescriptor();
  if (rule.Get() == nullptr) return;
  const SharedPtr<ServerEventRuleAction> action = rule->GetAction();
  if (action.Get() == nullptr) return;
  const SharedPtr<ServerEventRuleActionPlugin> plugin = action->GetPlugin();
  if (plugin.Get() == nullptr) return;
  for (const auto& [row, property] : kMailRows) SetPropertyValue(row, plugin->GetPropertyValue(property));
}
