#include "console/dialogs/server/server_authentification_ctrl.h"

#include "console/backup/model/backup_server.h"
#include "console/controller/snapin_item.h"

void ServerAuthentificationCtrl::AddLayout() {
  AddLinkGroup("IDS_STORAGE_SERVER_CFG_PAGE_GRP_AUTHENTIFICATION",
               "IDS_STORAGE_SERVER_CFG_PAGE_SERVER_INTERFACE_MODIFY_AUTH_SETT", kModifyLogin);
  AddProperty(13, "IDS_STORAGE_SERVER_CFG_PAGE_SERVER_INTERFACE_LOGIN", "", true);
  AddProperty(14, "IDS_STORAGE_SERVER_CFG_PAGE_SERVER_INTERFACE_PASSWORD", "", true);
}

void ServerAuthentificationCtrl::Fill(const SnapinItem& serverItem) {
  const SharedPtr<BackupServer>& server = serverItem.GetBackupServer();
  if (server.Get() == nullptr) return;
  SetPropertyValue(13, server->GetLastLoginName());
  SetPropertyValue(14, kMaskedPassword);
}
