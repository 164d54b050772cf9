/*
 * Looks the item's server up in the connections store by its host identity and answers true as
 * soon as one condition for showing fails.
 */
#include "console/pages/server/server_tab_rule.h"

#include "console/controller/snapin_item.h"
#include "console/model/connection.h"
#include "console/model/connections_storage.h"

bool IsServerTabHidden(const SnapinItem* item) {
  if (item == nullptr) return true;
  SharedPtr<Connection> connection;
  if (!GetConnectionsStorage().GetConnection(item->GetHostID(), connection) || connection.Get() == nullptr) return true;
  return connection->GetState() != Connection::kConnected || connection->GetVSAServer().Get() != nullptr;
}
