#include "console/dialogs/server/console_advanced_config_ctrl.h"

#include "console/backup/model/backup_server.h"
#include "console/controller/snapin_item.h"

void ConsoleAdvancedConfigCtrl::AddLayout() {
  AddGroup("IDS_HOST_CFG_PAGE_CLIENT_GRP_ADVANCED_PARAMETERS", true);
  AddPropertyEx(15, "IDS_HOST_CFG_PAGE_CLIENT_AUTOCONNECT_PROP_NAME", "", true, nullptr, true,
                kSwitchAutoConnection);
  TranslateTexts();
}

void ConsoleAdvancedConfigCtrl::TranslateTexts() {
  enabled_ = Text("IDS_HOST_CFG_PAGE_CLIENT_AUTOCONNECT_ENABLED");
  disabled_ = Text("IDS_HOST_CFG_PAGE_CLIENT_AUTOCONNECT_DISABLED");
  enable_ = Text("IDS_HOST_CFG_PAGE_CLIENT_AUTOCONNECT_ENABLE");
  disable_ = Text("IDS_HOST_CFG_PAGE_CLIENT_AUTOCONNECT_DISABLE");
}

void ConsoleAdvancedConfigCtrl::Fill(const SnapinItem& serverItem) {
  const SharedPtr<BackupServer>& server = serverItem.GetBackupServer();
  if (server.Get() == nullptr) return;
  const bool autoconnect = server->IsAutoconnect();
  SetPropertyValue(15, autoconnect ? enabled_ : disabled_);
  SetPropertyLinkText(15, autoconnect ? disable_ : enable_);
}
