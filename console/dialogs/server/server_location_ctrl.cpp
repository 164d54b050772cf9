/*
 * Builds a pane of two rows, host and port, under one link group and fills them from the item's
 * backup server, or from the item's own host identity when it carries no backup server.
 */
#include "console/dialogs/server/server_location_ctrl.h"

#include "console/backup/model/backup_server.h"
#include "console/controller/snapin_item.h"

void ServerLocationCtrl::AddLayout() {
  AddLinkGroup("IDS_STORAGE_SERVER_CFG_PAGE_CLIENT_GRP_LOCATION",
               "IDS_STORAGE_SERVER_CFG_PAGE_LOCATION_ACTION_MODIFY_LOCATION", kModifyLocation);
  AddProperty(0, "IDS_STORAGE_SERVER_CFG_PAGE_CLIENT_LOCATION_HOST", "", true);
  AddProperty(1, "IDS_STORAGE_SERVER_CFG_PAGE_CLIENT_LOCATION_PORT", "", true);
}

void ServerLocationCtrl::Fill(const SnapinItem& serverItem) {
  const SharedPtr<BackupServer>& server = serverItem.GetBackupServer();
  const HostID host = server.Get() != nullptr ? server->GetHostID() : serverItem.GetHostID();
  SetPropertyValue(0, HostLocationText(host));
  SetPropertyValue(1, host.GetPort().GetValueText());
  // A missing backup server counts as not connected, so the link stays on offer for it.
  const bool connected =
      server.Get() != nullptr && server->GetState() == BackupServer::kStateConnected;
  SetGroupLinkVisible(kModifyLocation, !connected);
}
